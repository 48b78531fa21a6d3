// What planning a version from its package files costs: read every package
// file of one suffix in a generated current release (28 component folders,
// 250 packages, files for every suffix from RS20 to RS37 as a release
// carries them), derive the build order and write the three scripts with
// Win64, against listing the same folder tree alone. Prints the ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/BenchCommon.h"
#include "fixtures/lib/Fixtures.h"
#include "jobs/ReleaseScripts.h"
#include "scripts/ScriptGenerator.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"
#include "base/UniqueHandle.h"

namespace {

using bench::ListTree;
using bench::Median;
using bench::Seconds;

}  // namespace

int main() {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = fx::CurrentSuffixes();
    const std::wstring root = fx::MakeSuiteTree(fx::NewTempFolder(L"bench") + L"Dev Suite", options);

    size_t entries = 0, packages = 0, scriptChars = 0;
    auto list = [&] { entries = ListTree(root); };
    auto plan = [&] {
        const SuiteRelease release = ReadSuiteRelease(root, L"RS29", ReleaseSymbols(L"d12"));
        const BuildPlan p = PlanBuild(release);
        ScriptRequest q{L"RS29", L"290", L"Software\\Embarcadero\\BDS\\23.0", root.substr(0, root.size() - 1),
                        L"C:\\IDE\\bin\\dcc32.exe", L"C:\\IDE\\bin\\dcc64.exe", true, true};
        scriptChars = GenerateInstallScript(release, p, q).size() + GenerateUnInstallScript(release, p, q).size();
        for (const BuildStep& step : GenerateCompileSteps(release, p, q))
            scriptChars += step.commandLine.size() + step.script.size();
        packages = p.Ok() ? p.order.size() : 0;
    };
    list();
    plan();  // warm both once
    std::vector<double> listing, planning;
    for (int i = 0; i < 15; ++i) {
        listing.push_back(Seconds(list));
        planning.push_back(Seconds(plan));
    }
    const double l = Median(listing), p = Median(planning);
    std::printf("release: %zu entries in the tree, %zu packages for RS29, %zu characters of scripts\n", entries,
                packages, scriptChars);
    std::printf("listing the tree:            %.2f ms (median of 15)\n", l * 1000);
    std::printf("reading, ordering, scripts:  %.2f ms (median of 15)\n", p * 1000);
    std::printf("ratio: %.2f (aim: at most 2)\n", p / l);
    fx::RemoveTree(root);
    return packages == 250 ? 0 : 1;
}
