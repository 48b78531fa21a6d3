// Scripts and compile steps written from a suite release: their console
// protocol, their quoting, and what each platform and build gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "environment/SuiteRegistration.h"
#include "jobs/ReleaseScripts.h"
#include "regeditex/RegeditExCore.h"
#include "scripts/OutputStaging.h"
#include "scripts/ScriptGenerator.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Lines = std::vector<std::wstring>;

// Failure messages go to a narrow stream, so wide text is turned into UTF-8 before it is streamed
// after an expectation.
std::string U8(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

// The comparison covers only the first p.size() characters. A text shorter than the prefix
// compares as unequal, so no length check is needed.
bool StartsWith(const std::wstring& s, std::wstring_view p) { return s.compare(0, p.size(), p) == 0; }
bool Has(const std::wstring& s, std::wstring_view p) { return s.find(p) != std::wstring::npos; }

// What the console output interpreter counts as an error line.
bool IsErrorLine(const std::wstring& line) {
    // Lowering first lets "Error" and "ERROR" count as well; the Chinese words have no case.
    const std::wstring l = base::LowerAscii(line);
    // "fatal" counts only with its colon, while "error" counts anywhere in the line, even inside a
    // longer word or a path.
    return Has(l, L"error") || Has(l, L"fatal:") || Has(l, L"错误") || Has(l, L"致命");
}

// Collects the number behind each line that starts with the prefix, in script order: "echo
// Position:35" gives 35. A marker without digits makes stoi throw, which fails the test.
std::vector<int> Markers(const Lines& lines, const wchar_t* prefix) {
    std::vector<int> m;
    for (const auto& l : lines)
        if (StartsWith(l, prefix)) m.push_back(std::stoi(l.substr(wcslen(prefix))));
    return m;
}

// Checks what the install and the uninstall script have in common, whatever they register. The
// ASSERT inside leaves only this helper, so the calling test goes on with its own checks.
void ExpectProtocol(const Lines& scriptLines, const std::wstring& closing) {
    const std::vector<int> m = Markers(scriptLines, L"echo Position:");
    // Without any marker the front() and back() below would read an empty vector.
    ASSERT_FALSE(m.empty());
    // is_sorted alone accepts equal neighbours; adjacent_find rules them out. 10, 20, 20 is sorted
    // but still fails, so progress has to rise with each marker.
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end()) && std::adjacent_find(m.begin(), m.end()) == m.end());
    EXPECT_GT(m.front(), 0);
    EXPECT_EQ(m.back(), 100);
    // The closing text has to be the last line of the script; being somewhere in it is not enough.
    EXPECT_EQ(scriptLines.back(), closing);
    for (const auto& l : scriptLines) {
        // What a command prints when it fails is the one error word allowed.
        EXPECT_FALSE(IsErrorLine(StartsWith(l, L"if errorlevel 1 echo ") ? L"" : l)) << U8(l);
        // Nothing depends on a mapped drive.
        EXPECT_FALSE(Has(base::LowerAscii(l), L"subst") || Has(base::LowerAscii(l), L"w:\\")) << U8(l);
    }
}

// A suite tree on disk with what was read from it and the plan made from that. The plan holds
// indices into release.packages, so the two must stay together and the package list must not be
// reordered. The test that makes one deletes the tree through root.
struct Release {
    std::wstring root;  // with a trailing backslash
    SuiteRelease release;
    BuildPlan plan;
};

// Makes the tree in a new temporary folder, reads it for one suffix and plans the build. The
// folder name is the caller's choice, so a test can put awkward characters into every path of the
// scripts.
Release MakeRelease(const std::wstring& folderName, const fx::SuiteOptions& options, const std::wstring& suffix) {
    Release r;
    r.root = fx::MakeSuiteTree(fx::NewTempFolder(L"gen") + folderName, options);
    // Stays empty when no known version has the suffix; ReleaseSymbols then gets an empty name.
    std::wstring version;
    for (const auto& v : fx::IdeVersions())
        if (v.suffix == suffix) version = v.name;
    // Reading comes before planning, because the plan is worked out from the packages found here.
    r.release = ReadSuiteRelease(r.root, suffix, ReleaseSymbols(version));
    r.plan = PlanBuild(r.release);
    return r;
}

// Expected paths are joined with a backslash of their own, so the root must not bring one:
// "C:\Suite\" becomes "C:\Suite". The empty check keeps back() off an empty string.
std::wstring NoSlash(std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p;
}

// Fills a request from a version's fixture data. Without an IDE the compiler paths are made-up
// ones, which is enough when only the generated text is looked at. The switches for C++, debug
// units and the 64-bit IDE keep their defaults; a test that wants them sets them afterwards.
ScriptRequest RequestFor(const fx::IdeVersion& v, const std::wstring& suite, const fx::FakeIde* ide, bool win64) {
    ScriptRequest q;
    q.suffix = v.suffix;
    q.packageVersion = v.packageVersion;
    q.ideKey = v.baseKey;
    q.suiteFolder = NoSlash(suite);
    q.dcc32 = ide ? ide->dccExe : L"C:\\IDE\\bin\\dcc32.exe";
    q.dcc64 = ide ? ide->dcc64Exe : L"C:\\IDE\\bin\\dcc64.exe";
    q.win64 = win64;
    return q;
}

}  // namespace

// ---- The scripts' text ------------------------------------------------------------

TEST(GeneratedScripts, ProtocolQuotingAndWhatEachPlatformGets) {
    // A suite folder that a batch line must carry as it is.
    const Release r = MakeRelease(L"Dev 100%! Suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}}, L"RS29");
    // The checks below reach the packages through plan.order, so a failed plan ends the test here.
    ASSERT_TRUE(r.plan.Ok());
    const ScriptRequest q = RequestFor(fx::Version(L"d12"), r.root, nullptr, true);
    // Both scripts come from the same release, plan and request; only then can they be compared
    // index by index further down.
    const Lines install = base::SplitLines(GenerateInstallScript(r.release, r.plan, q));
    const Lines uninstall = base::SplitLines(GenerateUnInstallScript(r.release, r.plan, q));
    {
        // ExpectProtocol serves both scripts, so the trace tells which one a failure belongs to.
        SCOPED_TRACE("install");
        ExpectProtocol(install, L"echo 安装完毕，享受吧！。");
    }
    {
        SCOPED_TRACE("uninstall");
        ExpectProtocol(uninstall, L"echo 卸载完毕！。");
    }
    // Compile: each package once per platform, in plan order; Win64 for
    // runtime packages only.
    Lines built32, built64;
    // The copy steps build no package and are left out. The steps keep their order within each
    // platform, so the lists can be compared with the plan directly.
    for (const BuildStep& step : GenerateCompileSteps(r.release, r.plan, q))
        if (step.name != kCopyStepName) (step.platform == L"Win32" ? built32 : built64).push_back(step.name);
    Lines order, order64;
    for (size_t i : r.plan.order) {
        order.push_back(r.release.packages[i].name);
        // plan.win64 is indexed by package, not by position in the order, hence win64[i] with the
        // i taken from plan.order.
        if (r.plan.win64[i]) order64.push_back(r.release.packages[i].name);
    }
    EXPECT_EQ(built32, order);
    EXPECT_EQ(built64, order64);
    // Makes sure the release holds at least one package that is not built for Win64; otherwise the
    // two lists would be equal and the check above would prove little.
    EXPECT_LT(order64.size(), order.size());

    // Install and uninstall: the same entries line for line, delete and remove flags.
    ASSERT_EQ(install.size(), uninstall.size());
    size_t known = 0;
    for (size_t i = 0; i < install.size(); ++i) {
        const std::wstring& in = install[i];
        // Progress and other lines have no delete form, so only the registry calls are compared.
        if (!StartsWith(in, L"RegeditEx ")) continue;
        // Known Packages entries and the OrnDEV variable are expected with -ud, the path list
        // entries with -uc. The closing quote in the pattern keeps a key such as "Known Packages
        // x64" from matching.
        const bool single = Has(in, L"\\Known Packages\"") || Has(in, L"\"OrnDEV\"");
        known += Has(in, L"\\Known Packages\"");
        // "RegeditEx " is 10 characters long, so substr(10) is the argument part: an install line
        // RegeditEx "K" "V" must come back as RegeditEx -ud "K" "V".
        EXPECT_EQ(uninstall[i], L"RegeditEx " + std::wstring(single ? L"-ud " : L"-uc ") + in.substr(10));
        EXPECT_TRUE(Has(in, L"\"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\23.0\\")) << U8(in);
    }
    size_t registered = 0;
    for (const auto& p : r.release.packages) registered += p.IsRegistered();
    // One Known Packages line for each package that registers itself, neither fewer nor more.
    EXPECT_EQ(known, registered);
    // The description's own quote characters are Pascal's, not the script's.
    EXPECT_NE(std::find_if(install.begin(), install.end(),
                           [](auto& l) { return Has(l, L"\"ExpressSpellChecker 2 ('Hunspell' dictionaries) by"); }),
              install.end());
    fx::RemoveTree(r.root);
}

// Checks the links between steps: needs holds step numbers, while the plan holds package numbers,
// so both are turned into names before they are compared.
TEST(GeneratedSteps, EachPackageAStepAfterWhatItRequires) {
    const Release r = MakeRelease(L"Dev Suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}}, L"RS29");
    ASSERT_TRUE(r.plan.Ok());
    const ScriptRequest q = RequestFor(fx::Version(L"d12"), r.root, nullptr, true);
    const std::vector<BuildStep> steps = GenerateCompileSteps(r.release, r.plan, q);
    std::map<std::wstring, size_t> at;  // "Win32 dxCoreRS29" -> step
    for (size_t i = 0; i < steps.size(); ++i) {
        const BuildStep& s = steps[i];
        if (s.name == kCopyStepName) {
            // First of its platform: nothing waits for it, it waits for nothing.
            EXPECT_TRUE(i == 0 || steps[i - 1].platform != s.platform) << U8(s.platform);
            // A copy step carries its work as script text, a package step as a command line.
            EXPECT_TRUE(s.needs.empty() && s.commandLine.empty());
            // Into the staging folder, as the compilers write.
            const OutputFolders f = StagingFoldersFor(NoSlash(r.root), L"RS29", s.platform);
            const Lines copies = base::SplitLines(s.script);
            // Only lines that end exactly in the quoted staging DCU folder count. The total is the
            // same as that of the compile template: cxVer.inc, 26 folders of dfm files and 28 of
            // res files.
            EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [&](auto& l) {
                          return StartsWith(l, L"xcopy /y /e ") && l.ends_with(L" \"" + f.dcu + L"\"");
                      }),
                      1 + 26 + 28);
            // The checks below look the step up among the packages, where a copy step has no
            // entry.
            continue;
        }
        // The backslash before the name and the extension with its quote behind it make this match
        // the whole file name, not a part of a longer one.
        EXPECT_TRUE(Has(s.commandLine, L"\\Packages\\" + s.name + L".dpk\"")) << U8(s.commandLine);
        at[s.platform + L" " + s.name] = i;
        // Gives the package's index, or the package count when no name matches, which the next
        // assertion catches before the index is used.
        const size_t package = std::find_if(r.release.packages.begin(), r.release.packages.end(),
                                            [&](auto& p) { return p.name == s.name; }) -
                               r.release.packages.begin();
        ASSERT_LT(package, r.release.packages.size());
        Lines needs, want;
        for (size_t n : s.needs) {
            // Needs point backwards only. Whoever takes the steps in list order has finished a
            // need before the step that waits for it, and a cycle is impossible.
            EXPECT_LT(n, i) << "a step waits for one after it";
            needs.push_back(steps[n].name);
        }
        for (size_t n : r.plan.needs[package]) want.push_back(r.release.packages[n].name);
        std::sort(needs.begin(), needs.end());
        std::sort(want.begin(), want.end());
        // Sorted copies are compared because the order of the needs carries no meaning. A missing,
        // additional or repeated need still fails.
        EXPECT_EQ(needs, want) << U8(s.platform + L" " + s.name);
        const OutputFolders f = OutputFoldersFor(NoSlash(r.root), L"RS29", s.platform);
        // The step names the .dcp in its final folder, not in the staging folder the compiler
        // writes to.
        EXPECT_EQ(s.outputs[1], f.dcp + L"\\" + s.name + L".dcp");
    }
    EXPECT_TRUE(at.count(L"Win64 dxCoreRS29"));
    EXPECT_FALSE(at.count(L"Win64 dcldxCoreRS29")) << "a design package for Win64";
    fx::RemoveTree(r.root);
}

// A description reaches the registry exactly as the package file gives it:
// a double quote and characters the script's code page cannot hold go in
// escaped, so the script stays in its code page; others as they are.
TEST(GeneratedScripts, ADescriptionIsRegisteredExactly) {
    // Each row pairs the text as it stands in the package source with the text the registry must
    // end up with. The doubled apostrophe in "It''s" is Pascal's way to write one, so "It's" is
    // registered.
    const struct {
        const wchar_t* written;  // inside {$DESCRIPTION '...'}
        const wchar_t* registered;
        bool escaped;
    } cases[] = {
        {L"The \"best\" grid", L"The \"best\" grid", true},
        {L"It''s 100% ours", L"It's 100% ours", false},
        {L"한글 패키지", L"한글 패키지", true},
        {L"Snow \u2603 `tick`", L"Snow \u2603 `tick`", true},
        {L"电子表格 by Developer Express Inc.", L"电子表格 by Developer Express Inc.", false},
    };
    // Built in memory without a suite tree, so each package has only the name, folder and source
    // given here.
    SuiteRelease release;
    release.suffix = L"RS29";
    for (size_t i = 0; i < std::size(cases); ++i) {
        PackageFile p;
        // The number in the name ties a package to its row: row 0 becomes dclKt0RS29, and its .bpl
        // name is expected again below.
        p.name = L"dclKt" + std::to_wstring(i) + L"RS29";
        p.folder = L"ExpressLibrary";
        // The text goes into the Pascal literal unchanged, so a row has to bring its apostrophes
        // already doubled.
        p.source = ParsePackageSource(L"package " + p.name + L"; {$DESIGNONLY} {$DESCRIPTION '" + cases[i].written +
                                      L"'} requires designide; end.");
        release.packages.push_back(p);
    }
    const BuildPlan plan = PlanBuild(release);
    // designide belongs to the IDE and not to this release; requiring it must not make the plan
    // fail.
    ASSERT_TRUE(plan.Ok());
    ScriptRequest q = RequestFor(fx::Version(L"d12"), L"C:\\kt\\Dev", nullptr, false);
    // The script is really carried out below, so it works under a test key of its own. The key is
    // deleted before and after the run, which keeps leftovers of an earlier run out of the result.
    q.ideKey = L"Software\\KestruneTest\\Descriptions";
    // In code page 936 the Chinese description can be written as it is, while the Hangul and
    // snowman rows need the escaped form.
    q.codePage = 936;
    const std::wstring script = GenerateInstallScript(release, plan, q);
    EXPECT_TRUE(base::FitsCodePage(script, 936));

    const std::wstring key = q.ideKey + L"\\Known Packages";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, q.ideKey.c_str());
    // Counts the Known Packages lines. It doubles as the row number, which relies on the script
    // listing the packages in the order of the table.
    size_t i = 0;
    for (const auto& line : base::SplitLines(script)) {
        if (!Has(line, L"\\Known Packages")) continue;
        // Stops before a surplus line indexes past the table; the count after the loop catches
        // lines that are missing.
        ASSERT_LT(i, std::size(cases));
        SCOPED_TRACE(U8(cases[i].registered));
        EXPECT_EQ(StartsWith(line, L"RegeditEx -x "), cases[i].escaped) << U8(line);
        // The registry edit tool as the script's line calls it, "%%" read as cmd.exe reads it.
        const std::wstring called = base::ReplaceAll(line, L"%%", L"%");
        // Runs the tool's own code inside the test process: program name off, the rest split into
        // arguments, then the edit itself. The value read back below was written by this call.
        const regeditex::Outcome o = regeditex::Run(regeditex::SplitArguments(regeditex::SkipProgramName(called)));
        EXPECT_EQ(o.exitCode, 0) << U8(o.message);
        wchar_t value[256] = {};
        // In bytes, and overwritten by RegGetValueW with the size it found, so it has to start
        // afresh for each line.
        DWORD size = sizeof value;
        // The value's name is the full path of the .bpl and its data is the description.
        const std::wstring bpl = L"C:\\kt\\Dev\\Library\\RS29\\Win32\\BPL\\dclKt" + std::to_wstring(i) + L"RS29.bpl";
        EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), bpl.c_str(), RRF_RT_REG_SZ, nullptr, value, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::wstring(value), cases[i].registered);
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, q.ideKey.c_str());
}

// Only request data goes in, so neither a suite tree nor the registry is touched.
TEST(GeneratedScripts, PathAdditionsAndTheLengthLimit) {
    ScriptRequest q = RequestFor(fx::Version(L"d12"), L"C:\\Suite", nullptr, true);
    const std::wstring lib32 = L"Software\\Embarcadero\\BDS\\23.0\\Library\\Win32";
    const std::wstring lib64 = L"Software\\Embarcadero\\BDS\\23.0\\Library\\Win64";
    auto additions = InstallPathAdditions(q);
    // Five rows: the IDE's own Path first, then Search Path and Browsing Path for Win32 and the
    // same two for Win64. The indices below rely on this order.
    ASSERT_EQ(additions.size(), 5u);
    EXPECT_EQ(additions[0].key, L"Software\\Embarcadero\\BDS\\23.0\\Environment Variables");
    EXPECT_EQ(additions[0].items, Lines{L"C:\\Suite\\Library\\RS29\\Win32\\BPL"});
    EXPECT_EQ(additions[1].key, lib32);
    EXPECT_EQ(additions[1].valueName, L"Search Path");
    EXPECT_EQ(additions[1].items, (Lines{L"C:\\Suite\\Library\\RS29\\Win32\\BPL", L"C:\\Suite\\Library\\RS29\\Win32\\DCP",
                                         L"C:\\Suite\\Library\\RS29\\Win32\\DCU"}));
    EXPECT_EQ(additions[2].valueName, L"Browsing Path");
    EXPECT_EQ(additions[2].items.size(), 28u);
    // $(OrnDev) has to stay unexpanded in the value, and the closing backslash is part of the
    // item.
    EXPECT_EQ(additions[2].items[9], L"$(OrnDev)\\ExpressGDI+ Library\\Sources\\");
    EXPECT_EQ(additions[3].key, lib64);
    EXPECT_EQ(additions[3].items[2], L"C:\\Suite\\Library\\RS29\\Win64\\DCU");
    EXPECT_EQ(additions[4].key, lib64);
    q.win32 = false;  // beside a template: Win64 only
    // Dropping Win32 removes its two library rows and the Path row as well: 5 - 3 = 2.
    ASSERT_EQ(InstallPathAdditions(q).size(), 2u);
    EXPECT_EQ(InstallPathAdditions(q)[0].key, lib64);

    // The first value the changes leave at the limit or above.
    auto leaving = [&](size_t length) {
        reg::ValueChange search{L"Search Path", true, true, reg::TextValue(L"x"),
                                reg::TextValue(std::wstring(length, L'x')), {}};
        // A short, harmless value that is listed before the long one, so the search has to go by
        // length and cannot just report the first change.
        reg::ValueChange browsing{L"Browsing Path", false, true, {}, reg::TextValue(L"y"), {}};
        return reg::ChangeList{{{lib64, reg::KeyChanges::Existence::Kept, {browsing, search}}}};
    };
    PathLimitBreach breach;
    EXPECT_FALSE(FindPathLimitBreach(reg::ChangeList{}, breach));
    // The limit itself already counts as a breach: with 32000, a value of 31999 characters passes
    // and one of 32000 does not.
    EXPECT_FALSE(FindPathLimitBreach(leaving(kPathValueLimit - 1), breach));  // one below
    ASSERT_TRUE(FindPathLimitBreach(leaving(kPathValueLimit), breach));
    EXPECT_EQ(breach.key, lib64);
    EXPECT_EQ(breach.valueName, L"Search Path");
    EXPECT_EQ(breach.length, kPathValueLimit);
    // The first number in the message is the length found, the second the limit; here both are
    // 32000.
    EXPECT_EQ(PathLimitMessage(L"d12", breach),
              L"Dev的d12版本安装后，Software\\Embarcadero\\BDS\\23.0\\Library\\Win64中的\"Search Path\"将有32000个字符，"
              L"超出了32000个字符的限制，此版本未安装！！");
}

TEST(GeneratedScripts, OutputFoldersAndSwitchesOfEachBuild) {
    const OutputFolders f = OutputFoldersFor(L"C:\\Suite", L"RS37", L"Win64");
    const std::wstring root = L"C:\\Suite\\Library\\RS37\\Win64\\";
    EXPECT_EQ((Lines{f.bpl, f.dcp, f.dcu, f.hpp, f.cppLib, f.debugDcu}),
              (Lines{root + L"BPL", root + L"DCP", root + L"DCU", root + L"HPP", root + L"LIB", root + L"DebugDCU"}));
    // Staging puts one more level between the platform and the kind of folder, so the finished and
    // the staged tree have the same layout below it.
    const OutputFolders s = StagingFoldersFor(L"C:\\Suite", L"RS37", L"Win64");
    EXPECT_EQ((Lines{s.bpl, s.debugDcu}), (Lines{root + L"kestrune-staging\\BPL", root + L"kestrune-staging\\DebugDCU"}));
    // Maps a finished file's path to the place where the compiler writes it first.
    EXPECT_EQ(StagedPath(f.bpl + L"\\dxCoreRS37.bpl"), s.bpl + L"\\dxCoreRS37.bpl");
    // Written into the first folders; what it needs found there first, then
    // in the second ones.
    const OutputFolders v{L"B", L"P", L"U", L"H", L"L", L"G"}, found{L"b", L"p", L"u", L"h", L"l", L"g"};
    const std::wstring ns = L" -NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee";
    struct Case {
        PackageBuild build;
        const wchar_t* switches;
    };
    // One-letter folders make the switches readable: capitals are written to, small letters only
    // searched. A C++ release build sends headers to H and libraries to L, a plain one sends both
    // to P, and a debug build writes everything to G.
    const Case cases[] = {
        {{BuildKind::Release, false},
         L"-$L+ -$D+ -$C+ -$Y+ -U\"U;P;u;p\" -R\"U;u\" -N0\"P\" -NH\"P\" -NO\"P\" -NB\"P\" -LE\"B\" -LN\"P\""},
        {{BuildKind::Release, true},
         L"-$L+ -$D+ -$C+ -$Y+ -JL -U\"U;P;u;p\" -R\"U;u\" -N0\"P\" -NH\"H\" -NO\"L\" -NB\"L\" -LE\"B\" -LN\"P\""},
        {{BuildKind::Debug, false},
         L"-$D+ -$L+ -$Y+ -$O- -U\"U;P;u;p\" -R\"U;u\" -N0\"G\" -NH\"G\" -NO\"G\" -NB\"G\" -LE\"G\" -LN\"G\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CompilerSwitches(c.build, v, found), c.switches + ns);
    // -B and the package's own source folder come first; the switches handed in are appended at
    // the end unchanged.
    EXPECT_EQ(PackageCompileLine(L"C:\\IDE\\bin\\dcc64.exe", L"C:\\S\\X\\Packages\\dxCoreRS37.dpk", L"C:\\S\\X\\Sources",
                                 L"-Q"),
              L"\"C:\\IDE\\bin\\dcc64.exe\" \"C:\\S\\X\\Packages\\dxCoreRS37.dpk\" -B -U\"C:\\S\\X\\Sources\" "
              L"-R\"C:\\S\\X\\Sources\" -Q");
}

TEST(GeneratedScripts, CppDebugAndThe64BitIdeAddBuildsRowsAndCopies) {
    const Release r = MakeRelease(L"Suite", {.suffixes = {}, .currentSuffixes = {L"RS37"}}, L"RS37");
    ASSERT_TRUE(r.plan.Ok());
    ScriptRequest q = RequestFor(fx::Version(L"d13"), r.root, nullptr, true);
    const std::wstring suite = NoSlash(r.root), base = L"Software\\Embarcadero\\BDS\\37.0";
    // Taken before the next line turns the additional builds on, because it is the baseline the
    // longer list is checked against.
    const auto plain = InstallPathAdditions(q);
    q.cpp = q.debugDcu = q.ide64 = true;
    // Only text is generated here, so this folder need not exist.
    q.ide64PackageFolder = L"C:\\Public\\Embarcadero\\Studio\\37.0\\Bpl\\Win64";

    // The list values: the plain ones first, then per platform its debug
    // folder and its C++ paths; the 32-bit IDE's Path has nothing of Win64.
    std::vector<std::tuple<std::wstring, std::wstring, Lines>> rows;
    for (const auto& a : InstallPathAdditions(q)) rows.emplace_back(a.key, a.valueName, a.items);
    auto out = [&](const wchar_t* platform, const wchar_t* folder) {
        return suite + L"\\Library\\RS37\\" + platform + L"\\" + folder;
    };
    // Where the compilers write it.
    auto staged = [&](const wchar_t* platform, const wchar_t* folder) {
        return suite + L"\\Library\\RS37\\" + platform + L"\\kestrune-staging\\" + folder;
    };
    using Row = std::tuple<std::wstring, std::wstring, Lines>;
    // The first five rows belong to Win32, the last three to Win64; the loop below relies on that
    // split. Only Win32 has the additional Clang32 pair.
    const std::vector<Row> added = {
        {base + L"\\Library\\Win32", L"Debug DCU Path", {out(L"Win32", L"DebugDCU")}},
        {base + L"\\C++\\Paths\\Win32", L"IncludePath", {out(L"Win32", L"HPP")}},
        {base + L"\\C++\\Paths\\Win32", L"LibraryPath", {out(L"Win32", L"LIB")}},
        {base + L"\\C++\\Paths\\Win32", L"IncludePath_Clang32", {out(L"Win32", L"HPP")}},
        {base + L"\\C++\\Paths\\Win32", L"LibraryPath_Clang32", {out(L"Win32", L"LIB")}},
        {base + L"\\Library\\Win64", L"Debug DCU Path", {out(L"Win64", L"DebugDCU")}},
        {base + L"\\C++\\Paths\\Win64", L"IncludePath", {out(L"Win64", L"HPP")}},
        {base + L"\\C++\\Paths\\Win64", L"LibraryPath", {out(L"Win64", L"LIB")}},
    };
    std::vector<Row> expected;
    for (size_t i = 0; i < plain.size(); ++i) {
        expected.emplace_back(plain[i].key, plain[i].valueName, plain[i].items);
        // Plain row 2 is the last one of Win32, after Path and Search Path, so the Win32 additions
        // belong right behind it. Those of Win64 follow the whole plain list.
        if (i == 2) expected.insert(expected.end(), added.begin(), added.begin() + 5);
    }
    expected.insert(expected.end(), added.begin() + 5, added.end());
    EXPECT_EQ(rows, expected);
    for (const auto& [key, name, items] : rows)
        if (name == L"Path") {
            for (const auto& item : items) EXPECT_FALSE(Has(item, L"Win64")) << U8(item);
        }

    // Compile: with the 64-bit IDE every package for Win64 too, the release
    // builds with -JL, then the runtime packages' debug builds.
    std::map<std::wstring, Lines> built;  // by platform and build
    for (const BuildStep& step : GenerateCompileSteps(r.release, r.plan, q)) {
        if (step.name == kCopyStepName) continue;
        const bool debug = step.name.ends_with(std::wstring(L" ") + kDebugStepSuffix);
        // A debug step is called by its package, a blank and the suffix. Cutting at the first
        // blank gives back the package name, to compare with the plan.
        built[step.platform + (debug ? L" debug" : L"")].push_back(debug ? step.name.substr(0, step.name.find(L' ')) : step.name);
        if (!debug) {
            EXPECT_TRUE(Has(step.commandLine, L" -JL ")) << U8(step.commandLine);
            EXPECT_TRUE(Has(step.commandLine, L"-NH\"" + staged(step.platform.c_str(), L"HPP") + L"\"")) << U8(step.commandLine);
        }
    }
    Lines all, runtime;
    for (size_t i : r.plan.order) {
        all.push_back(r.release.packages[i].name);
        if (!r.release.packages[i].IsDesignTime()) runtime.push_back(r.release.packages[i].name);
    }
    // Comparing the whole map also fails on a fifth kind of build, a package built twice or one
    // out of plan order.
    EXPECT_EQ(built, (std::map<std::wstring, Lines>{
                         {L"Win32", all}, {L"Win64", all}, {L"Win32 debug", runtime}, {L"Win64 debug", runtime}}));
    const std::vector<std::wstring> folders = CompileOutputFolders(q);
    for (const wchar_t* platform : {L"Win32", L"Win64"})
        for (const wchar_t* folder : {L"HPP", L"LIB", L"DebugDCU"})
            EXPECT_NE(std::find(folders.begin(), folders.end(), staged(platform, folder)), folders.end()) << U8(platform) << U8(folder);

    // Install: every Win64 .bpl copied into the 64-bit IDE's folder first, the
    // design-time ones registered there; uninstall takes the files last.
    const Lines install = base::SplitLines(GenerateInstallScript(r.release, r.plan, q));
    const Lines uninstall = base::SplitLines(GenerateUnInstallScript(r.release, r.plan, q));
    ExpectProtocol(install, L"echo 安装完毕，享受吧！。");
    ExpectProtocol(uninstall, L"echo 卸载完毕！。");
    const std::vector<FileCopy> copies = Ide64PackageCopies(r.release, r.plan, q);
    // Must hold before the first copy is looked at.
    ASSERT_EQ(copies.size(), all.size());
    // Copied from the finished folder, not from staging.
    EXPECT_EQ(copies[0].from, out(L"Win64", L"BPL\\") + r.release.packages[r.plan.order[0]].BplFileName(L"370"));
    EXPECT_EQ(copies[0].to, q.ide64PackageFolder + L"\\" + r.release.packages[r.plan.order[0]].BplFileName(L"370"));
    // firstRegistry starts past the end, so std::min can only lower it; a script without registry
    // lines would leave it there.
    size_t copyLines = 0, x64 = 0, firstRegistry = install.size(), lastCopy = 0;
    for (size_t i = 0; i < install.size(); ++i) {
        if (StartsWith(install[i], L"copy /y ")) ++copyLines, lastCopy = i;
        if (StartsWith(install[i], L"RegeditEx ")) firstRegistry = std::min(firstRegistry, i);
        // The folder followed by "\dcl" restricts the count to design-time files registered from
        // the IDE's own folder.
        if (Has(install[i], L"\\Known Packages x64\" \"" + q.ide64PackageFolder + L"\\dcl")) ++x64;
    }
    EXPECT_EQ(copyLines, copies.size());
    // Every file has to be in place before the first registry line names one.
    EXPECT_LT(lastCopy, firstRegistry);
    size_t registered = 0;
    for (const auto& p : r.release.packages) registered += p.IsRegistered() && p.IsDesignTime();
    EXPECT_EQ(x64, registered);
    EXPECT_EQ(std::count_if(uninstall.begin(), uninstall.end(), [](auto& l) { return StartsWith(l, L"if exist "); }),
              (long)copies.size());
    for (const auto& l : install)
        if (StartsWith(l, L"RegeditEx ") && Has(l, L"\\Known Packages\"")) {
            EXPECT_FALSE(Has(l, L"Win64")) << U8(l);
        }

    // Without the 64-bit IDE: no copies and no x64 list.
    q.ide64 = false;
    // C++ and debug units stay switched on, so this shows that the copies and the x64 list depend
    // on ide64 alone.
    EXPECT_TRUE(Ide64PackageCopies(r.release, r.plan, q).empty());
    const std::wstring text = GenerateInstallScript(r.release, r.plan, q);
    EXPECT_FALSE(Has(text, L"Known Packages x64") || Has(text, L"copy /y"));
    fx::RemoveTree(r.root);
}
