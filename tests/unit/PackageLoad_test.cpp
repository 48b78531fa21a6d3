// What an IDE loads and whether it would: an installed suite of three
// packages on fake IDEs with PE stand-ins of their own packages, one fault
// seeded at a time.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/PackageLoad.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/PeWriter.h"
#include "files/PeImage.h"

namespace {

// Builds a small suite of packages that need one another on a fake IDE, damages it, and compares
// what load::Check reports with what was damaged. Constructing an Installed writes the files under
// C:\kt and then the registry values; a Fault's seed changes that state, Check is given the
// target, and the Fault's path function tells which file the finding must name. The state lives in
// files and registry, not in the object, so cases that reuse the same folders depend on it being
// cleared between them. The last test is apart from this: it gives whole, cut and altered bytes to
// the PE parser.
std::string U8(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

// The installed state: kxCore <- kxGrid <- dclkxGrid (design-time, listed
// through a macro of the IDE's environment), the runtime folder on Path.
struct Installed {
    std::wstring version;
    bool ide64 = false;
    fx::FakeIde ide;
    // bplDir ends in a backslash, so Bpl() can append a file name directly; the registry values
    // take it with that backslash cut off.
    std::wstring sfx, bplDir, listKey, environmentKey;
    load::Ide target;

    std::wstring Bpl(const std::wstring& base) const { return bplDir + base + sfx + L".bpl"; }
    std::string BplName(const std::wstring& base) const { return U8(base + sfx + L".bpl"); }
    std::string Own(const char* name) const { return U8(fx::IdeOwnBplName(version, name)); }

    // Each pair in required is a package name and the BPL file that holds it. A given name
    // replaces only the package's own name: the file name and the unit name still come from base,
    // so WriteCore("kxCoreOld") leaves kxCore's file in place with different contents.
    void WritePackage(const std::wstring& path, const std::wstring& base, bool x64,
                      std::vector<std::pair<std::string, std::string>> required, const std::string& name = "") {
        // With base kxCore on d12, where the suffix is RS29, this gives package kxCoreRS29 with
        // unit kxCoreRS29.kxCore. Units thus differ between packages, and no duplicate arises
        // unless a test seeds one. The last field is true for names that begin with dcl.
        fx::FixturePackage p{name.empty() ? U8(base + sfx) : name, {U8(base + sfx) + "." + U8(base)}, std::move(required),
                             x64, base.rfind(L"dcl", 0) == 0};
        fx::CreateFolders(base::FolderOf(path));
        base::WriteFileBytes(path, fx::PeBytes(fx::PackageSpec(p)));
    }
    void WriteCore(const std::string& name = "") { WritePackage(Bpl(L"kxCore"), L"kxCore", ide64, {{"rtl", Own("rtl")}}, name); }
    // The platform is a parameter, not read from ide64, so that the wrong platform fault can
    // rewrite this one file with the opposite value while the packages it needs keep theirs.
    void WriteDesign(bool x64) {
        WritePackage(Bpl(L"dclkxGrid"), L"dclkxGrid", x64,
                     {{"rtl", Own("rtl")}, {"vcl", Own("vcl")}, {"designide", Own("designide")},
                      {U8(L"kxGrid" + sfx), BplName(L"kxGrid")}});
    }

    Installed(const std::wstring& v, bool is64) : version(v), ide64(is64) {
        ide = fx::RegisterFakeIde(v, {.ide64 = is64});
        // The order matters from here on: bplDir is built from the suffix, and Bpl() and
        // WritePackage() use both.
        sfx = DelphiVersion::PackageSuffix(v);
        bplDir = L"C:\\kt\\suite\\Library\\" + sfx + (is64 ? L"\\Win64" : L"\\Win32") + L"\\BPL\\";
        const std::wstring base = DelphiVersion::RegistryBaseKey(v);
        listKey = base + L"\\" + load::KnownPackagesKey + (is64 ? load::Ide64ListSuffix : L"");
        environmentKey = base + L"\\" + load::EnvironmentKey;
        WriteCore();
        WritePackage(Bpl(L"kxGrid"), L"kxGrid", is64,
                     {{"rtl", Own("rtl")}, {"vcl", Own("vcl")}, {U8(L"kxCore" + sfx), BplName(L"kxCore")}});
        WriteDesign(is64);
        // The macro's value has no trailing backslash because the list entry below supplies its
        // own after $(KXSUITE).
        EXPECT_TRUE(fx::PutRegText(environmentKey, L"KXSUITE", bplDir.substr(0, bplDir.size() - 1)));
        SetPath(bplDir.substr(0, bplDir.size() - 1));
        // Only the design-time package is listed; kxGrid and kxCore are reached through what it
        // requires. A clean install therefore counts one listed package, not three.
        EXPECT_TRUE(fx::PutRegText(listKey, L"$(KXSUITE)\\dclkxGrid" + sfx + L".bpl", L"Grid by kx"));
        target = {v, is64, ide.binDir, {Bpl(L"kxCore"), Bpl(L"kxGrid"), Bpl(L"dclkxGrid")}, {bplDir}};
    }
    // Writes the whole search list, not an addition: a caller that wants the suite's folder kept
    // must include it.
    void SetPath(const std::wstring& path) { EXPECT_TRUE(fx::PutRegText(environmentKey, L"Path", path)); }
};

// The expected path is a function because the suffix and folder differ by IDE; it is called with
// the same Installed that was seeded.
struct Fault {
    const char* name;
    std::function<void(Installed&)> seed;
    load::Kind kind;
    std::function<std::wstring(const Installed&)> path;  // the finding's path
};

// Tests refer to these rows by index: 2, 3 and 5 are seeded by number, and rows 5 and 6 are the
// ones expected to list a second package. Inserting or moving a row means changing those numbers
// too.
const Fault kFaults[] = {
    {"missing file", [](Installed& s) { ::DeleteFileW(s.Bpl(L"dclkxGrid").c_str()); }, load::Kind::MissingFile,
     [](const Installed& s) { return s.Bpl(L"dclkxGrid"); }},
    {"missing required BPL", [](Installed& s) { ::DeleteFileW(s.Bpl(L"kxCore").c_str()); }, load::Kind::MissingModule,
     [](const Installed& s) { return L"kxCore" + s.sfx + L".bpl"; }},
    {"older copy earlier on the search order",
     [](Installed& s) {
         fx::CreateFolders(L"C:\\kt\\old");
         ::CopyFileW(s.Bpl(L"kxCore").c_str(), (L"C:\\kt\\old\\kxCore" + s.sfx + L".bpl").c_str(), FALSE);
         // The old folder goes first so that its kxCore wins; the suite's folder stays behind it
         // so that kxGrid is still found.
         s.SetPath(L"C:\\kt\\old;" + s.bplDir.substr(0, s.bplDir.size() - 1));
     },
     load::Kind::OtherCopyFirst, [](const Installed& s) { return s.Bpl(L"kxCore"); }},
    {"missing export", [](Installed& s) { s.WriteCore("kxCoreOld"); }, load::Kind::MissingExport,
     [](const Installed& s) { return L"kxCore" + s.sfx + L".bpl"; }},
    {"wrong platform", [](Installed& s) { s.WriteDesign(!s.ide64); }, load::Kind::WrongPlatform,
     [](const Installed& s) { return s.Bpl(L"dclkxGrid"); }},
    {"duplicate unit",
     [](Installed& s) {
         // Vcl.Forms is also a unit of the fake IDE's own vcl package, which Dup requires, so the
         // two clash.
         fx::FixturePackage dup{"Dup", {"Vcl.Forms"}, {{"rtl", s.Own("rtl")}, {"vcl", s.Own("vcl")}}, s.ide64, true};
         fx::CreateFolders(L"C:\\kt\\mine");
         base::WriteFileBytes(L"C:\\kt\\mine\\Dup.bpl", fx::PeBytes(fx::PackageSpec(dup)));
         fx::PutRegText(s.listKey, L"C:\\kt\\mine\\Dup.bpl", L"Mine");
     },
     load::Kind::DuplicateUnit, [](const Installed&) { return std::wstring(L"C:\\kt\\mine\\Dup.bpl"); }},
    {"a macro that does not expand",
     [](Installed& s) { fx::PutRegText(s.listKey, L"$(NOSUCHFOLDER)\\Other.bpl", L"Other"); },
     load::Kind::UnexpandedMacro, [](const Installed&) { return std::wstring(L"$(NOSUCHFOLDER)\\Other.bpl"); }},
};

struct Ides {
    const wchar_t* version;
    bool ide64;
};
const Ides kIdes[] = {{L"d7", false}, {L"xe2", false}, {L"d12", false}, {L"d13", true}};

std::string Shown(const load::Result& r) {
    std::string s;
    for (const auto& f : r.findings) s += "\n  " + U8(load::KindName(f.kind)) + " " + U8(f.path) + " | " + U8(f.found);
    return s;
}

// Every fault on every IDE, each in a machine state of its own.
TEST(PackageLoad, EachSeededFaultIsFoundWithItsKindAndFileAndACleanInstallHasNone) {
    for (const Ides& i : kIdes) {
        // Index -1 is the clean install, run before the seven faults. The cast is needed: compared
        // with the unsigned std::size, -1 would turn into a huge number and the loop would never
        // start.
        for (int f = -1; f < (int)std::size(kFaults); ++f) {
            Installed s(i.version, i.ide64);
            if (f >= 0) kFaults[f].seed(s);
            const load::Result r = load::Check(s.target);
            const std::string what = U8(i.version) + (f < 0 ? " clean" : std::string(" ") + kFaults[f].name);
            // Rows 5 and 6 add a list entry of their own beside dclkxGrid, hence 2; the others
            // damage the suite without listing anything more.
            EXPECT_EQ(r.listed, f == 5 || f == 6 ? 2 : 1) << what;
            if (f < 0) {
                EXPECT_TRUE(r.findings.empty()) << what << Shown(r);
            } else {
                // An assertion that ends the test, since the lines below index the first finding.
                ASSERT_EQ(r.findings.size(), 1u) << what << Shown(r);
                EXPECT_EQ(r.findings[0].kind, kFaults[f].kind) << what << Shown(r);
                EXPECT_EQ(fx::Lower(r.findings[0].path), fx::Lower(kFaults[f].path(s))) << what << Shown(r);
                // One package is lost in each case: dclkxGrid for the first five rows, the added
                // entry for the last two.
                EXPECT_EQ(r.notLoaded, 1) << what;
                EXPECT_EQ(r.findings[0].ide, load::IdeName(s.target));
                EXPECT_FALSE(r.findings[0].ideSays.empty());
            }
            // Folders such as C:\kt\old and C:\kt\mine would otherwise outlast their case and
            // reach the next install.
            fx::UnregisterFakeIde(s.ide, true);
            fx::RemoveTree(L"C:\\kt");
        }
    }
}

TEST(PackageLoad, TheIdesOwnWordsNameThePackageAndTheCopyFound) {
    Installed s(L"d12", false);
    // The copy must be made before the suite's kxCore is rewritten; in the other order the copy in
    // C:\kt\old would lack the export as well.
    kFaults[2].seed(s);
    kFaults[3].seed(s);  // the suite's own file lacks the export too: the copy found first is what counts
    const load::Result r = load::Check(s.target);
    ASSERT_FALSE(r.findings.empty()) << Shown(r);
    EXPECT_EQ(r.findings[0].kind, load::Kind::OtherCopyFirst);
    EXPECT_EQ(r.findings[0].found, L"C:\\kt\\old\\kxCoreRS29.bpl");
    EXPECT_NE(load::FindingLine(r.findings[0]).find(L"C:\\kt\\old\\kxCoreRS29.bpl"), std::wstring::npos);
    EXPECT_FALSE(r.findings[0].users);

    Installed xe2(L"xe2", false);
    kFaults[5].seed(xe2);
    const load::Result dup = load::Check(xe2.target);
    ASSERT_EQ(dup.findings.size(), 1u) << Shown(dup);
    // The flag is expected here, where the finding is about Dup.bpl, which is not among the
    // suite's files in target, and not above, where it is about the suite's kxCore.
    EXPECT_TRUE(dup.findings[0].users);
    EXPECT_EQ(dup.findings[0].ideSays,
              L"Cannot load package 'Dup.'  It contains unit 'Vcl.Forms', which is also contained in package 'vcl160'");
}

// A fault of a package that many listed ones need, directly or through
// another, is told once, counted for each.
TEST(PackageLoad, ASharedFaultIsToldOnceAndCountedForEveryPackageItStops) {
    Installed s(L"d12", false);
    for (int n = 0; n < 3; ++n) {
        const std::wstring path = s.bplDir + L"dclkxMore" + std::to_wstring(n) + L"RS29.bpl";
        s.WritePackage(path, L"dclkxMore" + std::to_wstring(n), false,
                       {{"rtl", s.Own("rtl")}, {n == 0 ? "kxCoreRS29" : "kxGridRS29", s.BplName(n == 0 ? L"kxCore" : L"kxGrid")}});
        fx::PutRegText(s.listKey, path, L"more");
    }
    ::DeleteFileW(s.Bpl(L"kxCore").c_str());
    const load::Result r = load::Check(s.target);
    EXPECT_EQ(r.listed, 4);
    EXPECT_EQ(r.notLoaded, 4);
    ASSERT_EQ(r.findings.size(), 1u) << Shown(r);
    EXPECT_EQ(r.findings[0].packages, 4);
    // Disabled and "_" packages are not loaded, so not checked.
    fx::PutRegText(DelphiVersion::RegistryBaseKey(L"d12") + L"\\" + load::DisabledPackagesKey, s.bplDir + L"dclkxMore0RS29.bpl", L"x");
    // Same value name as in the loop, so the entry's description is replaced rather than a second
    // entry added. With package 0 disabled and 1 marked, 4 - 2 leaves dclkxGrid and dclkxMore2.
    fx::PutRegText(s.listKey, s.bplDir + L"dclkxMore1RS29.bpl", L"_more");
    EXPECT_EQ(load::Check(s.target).listed, 2);
}

// Damaged files give a finding, never a read outside them.
TEST(PeImage, DamagedFilesAreRefusedInsideTheirBytes) {
    fx::PeLayout layout;
    layout.imports = {{"rtl290.bpl", {"@System@initialization$qqrv"}}};
    layout.exports = {"Initialize", "Finalize"};
    layout.required = {"rtl290.bpl"};
    layout.contains = {{0x02, "Pkg"}, {0x00, "Vcl.Imaging.jpeg"}};
    const std::string good = fx::PeBytes(layout);
    pe::Image image;
    std::string problem;
    // The undamaged bytes must parse first; otherwise the refusals further down would prove
    // nothing.
    ASSERT_TRUE(pe::Parse(reinterpret_cast<const uint8_t*>(good.data()), good.size(), pe::Depth::Everything, image, problem))
        << problem;
    EXPECT_EQ(image.machine, pe::kMachineI386);
    ASSERT_EQ(image.imports.size(), 1u);
    EXPECT_EQ(image.imports[0].functions, std::vector<std::string>{"@System@initialization$qqrv"});
    EXPECT_TRUE(image.Exports("Finalize"));
    ASSERT_TRUE(image.hasPackageInfo);
    EXPECT_EQ(image.package.required, std::vector<std::string>{"rtl290.bpl"});
    ASSERT_EQ(image.package.contains.size(), 2u);
    EXPECT_EQ(image.package.contains[1].name, "Vcl.Imaging.jpeg");

    // Every cut, and every byte of the headers and tables turned to 0xFF:
    // parsed or refused, in bounds (the sanitiser of this test is the
    // copy's exact size: a read past it would fault in the heap checker).
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
        pe::Parse(bytes.data(), bytes.size(), pe::Depth::Everything, image, problem);
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // A fresh copy each time keeps the damage to a single byte.
        std::vector<uint8_t> bytes(good.begin(), good.end());
        bytes[at] = 0xFF;
        // Some bytes can change without making the file unreadable, so success is accepted; a
        // refusal has to give its reason.
        if (pe::Parse(bytes.data(), bytes.size(), pe::Depth::Everything, image, problem)) continue;
        EXPECT_FALSE(problem.empty());
    }
    // Starts with the right two letters but is only 16 bytes long, shorter than the 64-byte DOS
    // header.
    const std::string text = "MZ not a program";
    EXPECT_FALSE(pe::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), pe::Depth::Everything, image, problem));
}

}  // namespace
