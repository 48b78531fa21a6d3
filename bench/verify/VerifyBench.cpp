// What the load check costs: two IDEs, each with the suite's 250 packages
// (its design-time ones listed, the runtime ones on the IDE's Path) and 60
// packages of its own in bin, all listed; against reading every one of those
// files' headers and import tables alone. Prints the ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/BenchCommon.h"
#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/PackageLoad.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/PeWriter.h"
#include "files/PeImage.h"

namespace {

using bench::ListTree;
using bench::Median;
using bench::Seconds;

constexpr int kOwnPackages = 60;

// Joins folder and name as they are, so `folder` must end with a backslash. The name is lowered
// for the test alone: "X.BPL" counts and keeps its case.
std::vector<std::wstring> BplFiles(const std::wstring& folder) {
    std::vector<std::wstring> files;
    for (const auto& f : fx::ListFiles(folder, false))
        if (fx::Lower(f).ends_with(L".bpl")) files.push_back(folder + f);
    return files;
}

}  // namespace

int main() {
    const std::wstring suite = fx::NewTempFolder(L"bench") + L"Dev Suite";
    std::vector<load::Ide> ides;
    std::vector<std::wstring> files;
    for (const wchar_t* v : {L"d12", L"d13"}) {
        const fx::FakeIde ide = fx::RegisterFakeIde(v);
        const std::wstring base = DelphiVersion::RegistryBaseKey(v);
        // The IDE's own: the stand-ins and more of the same kind, to 60.
        const std::string rtl = base::FromWide(fx::IdeOwnBplName(v, "rtl"), CP_UTF8);
        for (int i = (int)fx::IdeOwnPackages().size(); i < kOwnPackages; ++i) {
            const std::string name = "ideown" + std::to_string(i);
            fx::FixturePackage p{name, {"Ide.Own" + std::to_string(i)}, {{"rtl", rtl}}, false, true};
            base::WriteFileBytes(ide.binDir + base::ToWide(name, CP_UTF8) + fx::IdePackageNumber(v) + L".bpl",
                               fx::PeBytes(fx::PackageSpec(p)));
        }
        // Must follow the loop above: it registers what it finds on disk, and packages written
        // later would stay unlisted.
        for (const auto& f : BplFiles(ide.binDir))
            fx::PutRegText(base + L"\\" + load::KnownIdePackagesKey, f, L"IDE package");
        // Has to come before the suite's folder is listed for `target`, which takes the files
        // found there.
        fx::MakeCompiledOutput(suite, v);
        const std::wstring bpl = fx::OutputTreeFor(suite, v).bplDir;
        fx::PutRegText(base + L"\\" + load::EnvironmentKey, L"Path", bpl);
        const std::wstring suffix = DelphiVersion::PackageSuffix(v);
        for (const auto& p : fx::CurrentPackages())
            if (p.Design()) fx::PutRegText(base + L"\\" + load::KnownPackagesKey, bpl + L"\\" + fx::CurrentBplName(p, suffix), p.description);
        // `bplDir` carries no closing backslash, hence the one added for BplFiles.
        load::Ide target{v, false, ide.binDir, BplFiles(bpl + L"\\"), {bpl}};
        ides.push_back(target);
        for (const auto& f : BplFiles(ide.binDir)) files.push_back(f);
        for (const auto& f : target.ourFiles) files.push_back(f);
    }

    size_t imports = 0, findings = 0, listed = 0;
    // Resets its count on entry, so the figure printed is that of one run, not the sum of all
    // twelve. A file that fails to read adds no imports.
    auto read = [&] {
        imports = 0;
        for (const auto& f : files) {
            pe::Image image;
            std::string problem;
            if (pe::ReadFile(f, pe::Depth::Imports, image, problem)) imports += image.imports.size();
        }
    };
    auto check = [&] {
        findings = listed = 0;
        for (const auto& ide : ides) {
            const load::Result r = load::Check(ide);
            findings += r.findings.size();
            listed += r.listed;
        }
    };
    // The first pass also pays for bringing the files into the system's cache; left in, it would
    // burden whichever side ran first.
    read();
    check();  // warm both once
    std::vector<double> reading, checking;
    // The two sides take turns, so a slow spell of the machine falls on both and hardly shifts the
    // ratio.
    for (int i = 0; i < 11; ++i) {
        reading.push_back(Seconds(read));
        checking.push_back(Seconds(check));
    }
    const double r = Median(reading), c = Median(checking);
    std::printf("verify: 2 IDEs, %zu package files, %zu listed, %zu imports, %zu findings\n", files.size(), listed,
                imports, findings);
    std::printf("reading headers and imports: %.2f ms (median of 11)\n", r * 1000);
    std::printf("checking what both IDEs load: %.2f ms (median of 11)\n", c * 1000);
    std::printf("ratio: %.2f (aim: at most 2)\n", c / r);
    fx::RemoveTree(suite);
    // The ratio does not decide the exit code. Zero needs no findings and 2 * (250 + 60) = 620
    // files, which shows that the fixture was built whole.
    return findings == 0 && files.size() == 2 * (250 + kOwnPackages) ? 0 : 1;
}
