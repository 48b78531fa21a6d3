// Scripts written from a suite release: their console protocol, their
// quoting, and what they do when cmd.exe runs them against a generated
// release with the strict fake compiler and the real registry edit tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "environment/SuiteRegistration.h"
#include "jobs/ReleaseScripts.h"
#include "regeditex/RegeditExCore.h"
#include "scripts/ScriptGenerator.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Lines = std::vector<std::wstring>;

std::string U8(const std::wstring& s) { return tk::FromWide(s, CP_UTF8); }

bool StartsWith(const std::wstring& s, std::wstring_view p) { return s.compare(0, p.size(), p) == 0; }
bool Has(const std::wstring& s, std::wstring_view p) { return s.find(p) != std::wstring::npos; }

// What the console output interpreter counts as an error line.
bool IsErrorLine(const std::wstring& line) {
    const std::wstring l = tk::LowerAscii(line);
    return Has(l, L"error") || Has(l, L"fatal:") || Has(l, L"错误") || Has(l, L"致命");
}

std::vector<int> Markers(const Lines& lines, const wchar_t* prefix) {
    std::vector<int> m;
    for (const auto& l : lines)
        if (StartsWith(l, prefix)) m.push_back(std::stoi(l.substr(wcslen(prefix))));
    return m;
}

void ExpectProtocol(const Lines& scriptLines, const std::wstring& closing) {
    const std::vector<int> m = Markers(scriptLines, L"echo Position:");
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(std::is_sorted(m.begin(), m.end()) && std::adjacent_find(m.begin(), m.end()) == m.end());
    EXPECT_GT(m.front(), 0);
    EXPECT_EQ(m.back(), 100);
    EXPECT_EQ(scriptLines.back(), closing);
    for (const auto& l : scriptLines) {
        // What a command prints when it fails is the one error word allowed.
        EXPECT_FALSE(IsErrorLine(StartsWith(l, L"if errorlevel 1 echo ") ? L"" : l)) << U8(l);
        // Nothing depends on a mapped drive.
        EXPECT_FALSE(Has(tk::LowerAscii(l), L"subst") || Has(tk::LowerAscii(l), L"w:\\")) << U8(l);
    }
}

struct Release {
    std::wstring root;  // with a trailing backslash
    SuiteRelease release;
    BuildPlan plan;
};

Release MakeRelease(const std::wstring& folderName, const fx::SuiteOptions& options, const std::wstring& suffix) {
    Release r;
    r.root = fx::MakeSuiteTree(fx::NewTempFolder(L"gen") + folderName, options);
    std::wstring version;
    for (const auto& v : fx::IdeVersions())
        if (v.suffix == suffix) version = v.name;
    r.release = ReadSuiteRelease(r.root, suffix, ReleaseSymbols(version));
    r.plan = PlanBuild(r.release);
    return r;
}

std::wstring NoSlash(std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p;
}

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

// The small releases the runs use: a few folders whose packages need only
// each other.
const fx::SuiteOptions& SmallOptions(std::vector<std::wstring> currentSuffixes, std::vector<std::wstring> suffixes) {
    static fx::SuiteOptions o;
    o = {};
    o.suffixes = std::move(suffixes);
    o.currentSuffixes = std::move(currentSuffixes);
    const std::set<std::wstring> keep = {L"ExpressCore Library", L"ExpressGDI+ Library", L"XP Theme Manager",
                                         L"ExpressCommon Library", L"ExpressLibrary", L"ExpressExport Library"};
    for (const wchar_t* f : fx::ComponentFolders())
        if (!keep.count(f)) o.omit.push_back(f);
    return o;
}

// ---- Registry, for checks: every value below a key, in the 32-bit view ------

using RegDump = std::map<std::wstring, std::wstring>;  // "subkey|name" -> data

void DumpKey(HKEY root, const std::wstring& key, const std::wstring& rel, RegDump& out) {
    tk::UniqueKey k;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, k.put()) != ERROR_SUCCESS) return;
    out[rel + L"|"] = L"<key>";
    for (auto& [name, data] : fx::ReadRegStrings(fx::Hive::CurrentUser, key)) out[rel + L"|" + name] = data;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD n = 256;
        if (::RegEnumKeyExW(k.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DumpKey(root, key + L"\\" + name, rel + L"\\" + name, out);
    }
}

RegDump Dump(const std::wstring& key) {
    RegDump d;
    DumpKey(HKEY_CURRENT_USER, key, L"", d);
    return d;
}

void PutValue(const std::wstring& key, const std::wstring& name, const std::wstring& data) {
    tk::UniqueKey k;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                nullptr, k.put(), nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     (DWORD)((data.size() + 1) * sizeof(wchar_t)));
}

// The user's own settings of an IDE, which install must keep and uninstall
// give back exactly.
void SeedIdeSettings(const std::wstring& base) {
    PutValue(base + L"\\Known Packages", L"C:\\Mine\\MyPackage.bpl", L"My own package");
    PutValue(base + L"\\Environment Variables", L"Path", L"C:\\Mine\\Bpl");
    for (const wchar_t* platform : {L"Win32", L"Win64"}) {
        const std::wstring lib = base + L"\\Library\\" + platform;
        PutValue(lib, L"Search Path", std::wstring(L"$(BDSLIB)\\$(Platform)\\release;C:\\Mine\\") + platform);
        PutValue(lib, L"Browsing Path", L"$(BDS)\\source\\rtl\\common;C:\\Mine\\src");
        PutValue(lib, L"Debug DCU Path", L"$(BDSLIB)\\$(Platform)\\debug");
    }
}

// ---- Running a script as the job runner does ----------------------------------

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        work = fx::NewTempFolder(L"job");
        ASSERT_TRUE(::CopyFileW((fx::FixtureBinDir() + L"RegeditEx.exe").c_str(), (work + L"RegeditEx.exe").c_str(),
                                FALSE));
    }
    void TearDown() override { fx::RemoveTree(work); }

    // Written in code page 936 and run by cmd.exe in the work folder, where
    // the registry edit tool lies.
    fx::RunResult RunScript(const std::wstring& text, DWORD timeoutMs = 240000) {
        const std::wstring bat = work + L"k3Jd9aQz.X1b.bat";
        fx::WriteFile936(bat, text);
        fx::RunResult r = fx::Run(L"cmd /c \"" + bat + L"\"", timeoutMs, work);
        EXPECT_FALSE(r.timedOut);
        return r;
    }

    std::wstring work;
};

Lines ErrorLines(const fx::RunResult& r) {
    Lines out;
    for (const auto& l : r.lines)
        if (IsErrorLine(l)) out.push_back(l);
    return out;
}

std::set<std::wstring> FilesBelow(const std::wstring& folder) {
    std::set<std::wstring> s;
    for (const auto& rel : fx::ListFiles(folder)) s.insert(fx::Lower(folder + rel));
    return s;
}

std::set<std::wstring> LowerSet(const std::vector<std::wstring>& v) {
    std::set<std::wstring> s;
    for (const auto& x : v) s.insert(fx::Lower(x));
    return s;
}

}  // namespace

// ---- The scripts' text ------------------------------------------------------------

TEST(GeneratedScripts, ProtocolQuotingAndWhatEachPlatformGets) {
    // A suite folder that a batch line must carry as it is.
    const Release r = MakeRelease(L"Dev 100%! Suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}}, L"RS29");
    ASSERT_TRUE(r.plan.Ok());
    const ScriptRequest q = RequestFor(fx::Version(L"d12"), r.root, nullptr, true);
    const Lines compile = tk::SplitLines(GenerateCompileScript(r.release, r.plan, q));
    const Lines install = tk::SplitLines(GenerateInstallScript(r.release, r.plan, q));
    const Lines uninstall = tk::SplitLines(GenerateUnInstallScript(r.release, r.plan, q));
    {
        SCOPED_TRACE("compile");
        ExpectProtocol(compile, L"echo 编译完成！感谢使用！--Kestrune");
    }
    {
        SCOPED_TRACE("install");
        ExpectProtocol(install, L"echo 安装完毕，享受吧！。");
    }
    {
        SCOPED_TRACE("uninstall");
        ExpectProtocol(uninstall, L"echo 卸载完毕！。");
    }
    const std::wstring suite = NoSlash(r.root);
    const std::wstring doubled = tk::ReplaceAll(suite, L"%", L"%%");
    EXPECT_NE(std::find(compile.begin(), compile.end(), L"set \"DevPath=" + doubled + L"\""), compile.end());

    // Compile: each package once per platform, in plan order, quoted; Win64
    // with dcc64 and for runtime packages only.
    Lines built32, built64;
    for (const auto& l : compile) {
        if (StartsWith(l, L"\"%dcc32%\" ") || StartsWith(l, L"\"%dcc64%\" ")) {
            const size_t start = l.find(L"\\Packages\\") + 10, end = l.find(L".dpk\"");
            (StartsWith(l, L"\"%dcc32%\"") ? built32 : built64).push_back(l.substr(start, end - start));
            EXPECT_TRUE(Has(l, StartsWith(l, L"\"%dcc32%\"") ? L" %CompilerOptions%" : L" %CompilerOptions64%"));
        }
    }
    Lines order, order64;
    for (size_t i : r.plan.order) {
        order.push_back(r.release.packages[i].name);
        if (r.plan.win64[i]) order64.push_back(r.release.packages[i].name);
    }
    EXPECT_EQ(built32, order);
    EXPECT_EQ(built64, order64);
    EXPECT_LT(order64.size(), order.size());
    for (const auto& l : compile)
        if (StartsWith(l, L"xcopy ")) {
            EXPECT_TRUE(Has(l, L" \"%SearchPath%\"") || Has(l, L" \"%SearchPath64%\""));
        }
    EXPECT_EQ(std::count_if(compile.begin(), compile.end(), [](auto& l) { return StartsWith(l, L"xcopy "); }),
              2 * (1 + 26 + 28));

    // Install and uninstall: the same entries line for line, delete and remove flags.
    ASSERT_EQ(install.size(), uninstall.size());
    size_t known = 0;
    for (size_t i = 0; i < install.size(); ++i) {
        const std::wstring& in = install[i];
        if (!StartsWith(in, L"RegeditEx ")) continue;
        const bool single = Has(in, L"\\Known Packages\"") || Has(in, L"\"OrnDEV\"");
        known += Has(in, L"\\Known Packages\"");
        EXPECT_EQ(uninstall[i], L"RegeditEx " + std::wstring(single ? L"-ud " : L"-uc ") + in.substr(10));
        EXPECT_TRUE(Has(in, L"\"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\23.0\\")) << U8(in);
    }
    size_t registered = 0;
    for (const auto& p : r.release.packages) registered += p.IsRegistered();
    EXPECT_EQ(known, registered);
    // The description's own quote characters are Pascal's, not the script's.
    EXPECT_NE(std::find_if(install.begin(), install.end(),
                           [](auto& l) { return Has(l, L"\"ExpressSpellChecker 2 ('Hunspell' dictionaries) by"); }),
              install.end());
    fx::RemoveTree(r.root);
}

TEST(GeneratedSteps, EachPackageAStepWithTheScriptsCommandAfterWhatItRequires) {
    const Release r = MakeRelease(L"Dev Suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}}, L"RS29");
    ASSERT_TRUE(r.plan.Ok());
    const ScriptRequest q = RequestFor(fx::Version(L"d12"), r.root, nullptr, true);
    // The compile script's compiler lines with its variables put in: the
    // steps compile each package exactly as the script does.
    std::map<std::wstring, std::wstring> vars;
    Lines scriptCommands;
    for (const auto& l : tk::SplitLines(GenerateCompileScript(r.release, r.plan, q))) {
        if (StartsWith(l, L"set \"") || StartsWith(l, L"set CompilerOptions")) {
            const std::wstring body = l[4] == L'"' ? l.substr(5, l.size() - 6) : l.substr(4);
            vars[body.substr(0, body.find(L'='))] = body.substr(body.find(L'=') + 1);
        }
        if (!StartsWith(l, L"\"%dcc")) continue;
        std::wstring expanded = l;
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& [name, value] : vars) expanded = tk::ReplaceAll(expanded, L"%" + name + L"%", value);
        scriptCommands.push_back(expanded);
    }
    const std::vector<BuildStep> steps = GenerateCompileSteps(r.release, r.plan, q);
    Lines stepCommands;
    std::map<std::wstring, size_t> at;  // "Win32 dxCoreRS29" -> step
    for (size_t i = 0; i < steps.size(); ++i) {
        const BuildStep& s = steps[i];
        if (s.name == kCopyStepName) {
            // First of its platform: nothing waits for it, it waits for nothing.
            EXPECT_TRUE(i == 0 || steps[i - 1].platform != s.platform) << U8(s.platform);
            EXPECT_TRUE(s.needs.empty() && s.commandLine.empty());
            const OutputFolders f = OutputFoldersFor(NoSlash(r.root), L"RS29", s.platform);
            const Lines copies = tk::SplitLines(s.script);
            EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [&](auto& l) {
                          return StartsWith(l, L"xcopy /y /e ") && l.ends_with(L" \"" + f.dcu + L"\"");
                      }),
                      1 + 26 + 28);
            continue;
        }
        stepCommands.push_back(s.commandLine);
        at[s.platform + L" " + s.name] = i;
        const size_t package = std::find_if(r.release.packages.begin(), r.release.packages.end(),
                                            [&](auto& p) { return p.name == s.name; }) -
                               r.release.packages.begin();
        ASSERT_LT(package, r.release.packages.size());
        Lines needs, want;
        for (size_t n : s.needs) {
            EXPECT_LT(n, i) << "a step waits for one after it";
            needs.push_back(steps[n].name);
        }
        for (size_t n : r.plan.needs[package]) want.push_back(r.release.packages[n].name);
        std::sort(needs.begin(), needs.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(needs, want) << U8(s.platform + L" " + s.name);
        const OutputFolders f = OutputFoldersFor(NoSlash(r.root), L"RS29", s.platform);
        EXPECT_EQ(s.outputs[1], f.dcp + L"\\" + s.name + L".dcp");
    }
    EXPECT_EQ(stepCommands, scriptCommands);
    EXPECT_TRUE(at.count(L"Win64 dxCoreRS29"));
    EXPECT_FALSE(at.count(L"Win64 dcldxCoreRS29")) << "a design package for Win64";
    fx::RemoveTree(r.root);
}

// A description reaches the registry exactly as the package file gives it:
// a double quote and characters the script's code page cannot hold go in
// escaped, so the script stays in its code page; others as they are.
TEST(GeneratedScripts, ADescriptionIsRegisteredExactly) {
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
    SuiteRelease release;
    release.suffix = L"RS29";
    for (size_t i = 0; i < std::size(cases); ++i) {
        PackageFile p;
        p.name = L"dclKt" + std::to_wstring(i) + L"RS29";
        p.folder = L"ExpressLibrary";
        p.source = ParsePackageSource(L"package " + p.name + L"; {$DESIGNONLY} {$DESCRIPTION '" + cases[i].written +
                                      L"'} requires designide; end.");
        release.packages.push_back(p);
    }
    const BuildPlan plan = PlanBuild(release);
    ASSERT_TRUE(plan.Ok());
    ScriptRequest q = RequestFor(fx::Version(L"d12"), L"C:\\kt\\Dev", nullptr, false);
    q.ideKey = L"Software\\KestruneTest\\Descriptions";
    q.codePage = 936;
    const std::wstring script = GenerateInstallScript(release, plan, q);
    EXPECT_TRUE(tk::FitsCodePage(script, 936));

    const std::wstring key = q.ideKey + L"\\Known Packages";
    ::RegDeleteTreeW(HKEY_CURRENT_USER, q.ideKey.c_str());
    size_t i = 0;
    for (const auto& line : tk::SplitLines(script)) {
        if (!Has(line, L"\\Known Packages")) continue;
        ASSERT_LT(i, std::size(cases));
        SCOPED_TRACE(U8(cases[i].registered));
        EXPECT_EQ(StartsWith(line, L"RegeditEx -x "), cases[i].escaped) << U8(line);
        // The registry edit tool as the script's line calls it, "%%" read as cmd.exe reads it.
        const std::wstring called = tk::ReplaceAll(line, L"%%", L"%");
        const regeditex::Outcome o = regeditex::Run(regeditex::SplitArguments(regeditex::SkipProgramName(called)));
        EXPECT_EQ(o.exitCode, 0) << U8(o.message);
        wchar_t value[256] = {};
        DWORD size = sizeof value;
        const std::wstring bpl = L"C:\\kt\\Dev\\Library\\RS29\\Win32\\BPL\\dclKt" + std::to_wstring(i) + L"RS29.bpl";
        EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), bpl.c_str(), RRF_RT_REG_SZ, nullptr, value, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::wstring(value), cases[i].registered);
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, q.ideKey.c_str());
}

TEST(GeneratedScripts, PathAdditionsAndTheLengthLimit) {
    ScriptRequest q = RequestFor(fx::Version(L"d12"), L"C:\\Suite", nullptr, true);
    const std::wstring lib32 = L"Software\\Embarcadero\\BDS\\23.0\\Library\\Win32";
    const std::wstring lib64 = L"Software\\Embarcadero\\BDS\\23.0\\Library\\Win64";
    auto additions = InstallPathAdditions(q);
    ASSERT_EQ(additions.size(), 5u);
    EXPECT_EQ(additions[0].key, L"Software\\Embarcadero\\BDS\\23.0\\Environment Variables");
    EXPECT_EQ(additions[0].items, Lines{L"C:\\Suite\\Library\\RS29\\Win32\\BPL"});
    EXPECT_EQ(additions[1].key, lib32);
    EXPECT_EQ(additions[1].valueName, L"Search Path");
    EXPECT_EQ(additions[1].items, (Lines{L"C:\\Suite\\Library\\RS29\\Win32\\BPL", L"C:\\Suite\\Library\\RS29\\Win32\\DCP",
                                         L"C:\\Suite\\Library\\RS29\\Win32\\DCU"}));
    EXPECT_EQ(additions[2].valueName, L"Browsing Path");
    EXPECT_EQ(additions[2].items.size(), 28u);
    EXPECT_EQ(additions[2].items[9], L"$(OrnDev)\\ExpressGDI+ Library\\Sources\\");
    EXPECT_EQ(additions[3].key, lib64);
    EXPECT_EQ(additions[3].items[2], L"C:\\Suite\\Library\\RS29\\Win64\\DCU");
    EXPECT_EQ(additions[4].key, lib64);
    q.win32 = false;  // beside a template: Win64 only
    ASSERT_EQ(InstallPathAdditions(q).size(), 2u);
    EXPECT_EQ(InstallPathAdditions(q)[0].key, lib64);

    // The first value the changes leave at the limit or above.
    auto leaving = [&](size_t length) {
        reg::ValueChange search{L"Search Path", true, true, reg::TextValue(L"x"),
                                reg::TextValue(std::wstring(length, L'x')), {}};
        reg::ValueChange browsing{L"Browsing Path", false, true, {}, reg::TextValue(L"y"), {}};
        return reg::ChangeList{{{lib64, reg::KeyChanges::Existence::Kept, {browsing, search}}}};
    };
    PathLimitBreach breach;
    EXPECT_FALSE(FindPathLimitBreach(reg::ChangeList{}, breach));
    EXPECT_FALSE(FindPathLimitBreach(leaving(kPathValueLimit - 1), breach));  // one below
    ASSERT_TRUE(FindPathLimitBreach(leaving(kPathValueLimit), breach));
    EXPECT_EQ(breach.key, lib64);
    EXPECT_EQ(breach.valueName, L"Search Path");
    EXPECT_EQ(breach.length, kPathValueLimit);
    EXPECT_EQ(PathLimitMessage(L"d12", breach),
              L"Dev的d12版本安装后，Software\\Embarcadero\\BDS\\23.0\\Library\\Win64中的\"Search Path\"将有32000个字符，"
              L"超出了32000个字符的限制，此版本未安装！！");
}

TEST(GeneratedScripts, OutputFoldersAndSwitchesOfEachBuild) {
    const OutputFolders f = OutputFoldersFor(L"C:\\Suite", L"RS37", L"Win64");
    const std::wstring root = L"C:\\Suite\\Library\\RS37\\Win64\\";
    EXPECT_EQ((Lines{f.bpl, f.dcp, f.dcu, f.hpp, f.cppLib, f.debugDcu}),
              (Lines{root + L"BPL", root + L"DCP", root + L"DCU", root + L"HPP", root + L"LIB", root + L"DebugDCU"}));
    const OutputFolders v{L"B", L"P", L"U", L"H", L"L", L"G"};
    const std::wstring ns = L" -NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee";
    struct Case {
        PackageBuild build;
        const wchar_t* switches;
    };
    const Case cases[] = {
        {{BuildKind::Release, false},
         L"-$L+ -$D+ -$C+ -$Y+ -U\"U\" -R\"U\" -N0\"P\" -NH\"P\" -NO\"P\" -NB\"P\" -LE\"B\" -LN\"P\""},
        {{BuildKind::Release, true},
         L"-$L+ -$D+ -$C+ -$Y+ -JL -U\"U\" -R\"U\" -N0\"P\" -NH\"H\" -NO\"L\" -NB\"L\" -LE\"B\" -LN\"P\""},
        {{BuildKind::Debug, false},
         L"-$D+ -$L+ -$Y+ -$O- -U\"U;P\" -R\"U\" -N0\"G\" -NH\"G\" -NO\"G\" -NB\"G\" -LE\"G\" -LN\"G\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CompilerSwitches(c.build, v), c.switches + ns);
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
    const auto plain = InstallPathAdditions(q);
    q.cpp = q.debugDcu = q.ide64 = true;
    q.ide64PackageFolder = L"C:\\Public\\Embarcadero\\Studio\\37.0\\Bpl\\Win64";

    // The list values: the plain ones first, then per platform its debug
    // folder and its C++ paths; the 32-bit IDE's Path has nothing of Win64.
    std::vector<std::tuple<std::wstring, std::wstring, Lines>> rows;
    for (const auto& a : InstallPathAdditions(q)) rows.emplace_back(a.key, a.valueName, a.items);
    auto out = [&](const wchar_t* platform, const wchar_t* folder) {
        return suite + L"\\Library\\RS37\\" + platform + L"\\" + folder;
    };
    using Row = std::tuple<std::wstring, std::wstring, Lines>;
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
    const Lines compile = tk::SplitLines(GenerateCompileScript(r.release, r.plan, q));
    ExpectProtocol(compile, L"echo 编译完成！感谢使用！--Kestrune");
    std::map<std::wstring, Lines> built;  // by compiler and options variable
    for (const auto& l : compile)
        if (StartsWith(l, L"\"%dcc")) {
            const size_t start = l.find(L"\\Packages\\") + 10, end = l.find(L".dpk\"");
            built[l.substr(0, 9) + l.substr(l.rfind(L' '))].push_back(l.substr(start, end - start));
        }
    Lines all, runtime;
    for (size_t i : r.plan.order) {
        all.push_back(r.release.packages[i].name);
        if (!r.release.packages[i].IsDesignTime()) runtime.push_back(r.release.packages[i].name);
    }
    EXPECT_EQ(built, (std::map<std::wstring, Lines>{{L"\"%dcc32%\" %CompilerOptions%", all},
                                                     {L"\"%dcc64%\" %CompilerOptions64%", all},
                                                     {L"\"%dcc32%\" %DebugOptions%", runtime},
                                                     {L"\"%dcc64%\" %DebugOptions64%", runtime}}));
    for (const wchar_t* t : {L"", L"64"}) {
        const std::wstring options = L"set CompilerOptions" + std::wstring(t) + L"=";
        auto it = std::find_if(compile.begin(), compile.end(), [&](auto& l) { return StartsWith(l, options); });
        ASSERT_NE(it, compile.end());
        EXPECT_TRUE(Has(*it, L" -JL -U")) << U8(*it);
        EXPECT_TRUE(Has(*it, L"-NH\"%HppOutPath" + std::wstring(t) + L"%\"")) << U8(*it);
        for (const wchar_t* v : {L"HppOutPath", L"CppLibOutPath", L"DebugDcuPath"})
            EXPECT_NE(std::find(compile.begin(), compile.end(),
                                L"if not exist \"%" + std::wstring(v) + t + L"%\" md \"%" + std::wstring(v) + t + L"%\""),
                      compile.end())
                << U8(v);
    }

    // Install: every Win64 .bpl copied into the 64-bit IDE's folder first, the
    // design-time ones registered there; uninstall takes the files last.
    const Lines install = tk::SplitLines(GenerateInstallScript(r.release, r.plan, q));
    const Lines uninstall = tk::SplitLines(GenerateUnInstallScript(r.release, r.plan, q));
    ExpectProtocol(install, L"echo 安装完毕，享受吧！。");
    ExpectProtocol(uninstall, L"echo 卸载完毕！。");
    const std::vector<FileCopy> copies = Ide64PackageCopies(r.release, r.plan, q);
    ASSERT_EQ(copies.size(), all.size());
    EXPECT_EQ(copies[0].from, out(L"Win64", L"BPL\\") + r.release.packages[r.plan.order[0]].BplFileName(L"370"));
    EXPECT_EQ(copies[0].to, q.ide64PackageFolder + L"\\" + r.release.packages[r.plan.order[0]].BplFileName(L"370"));
    size_t copyLines = 0, x64 = 0, firstRegistry = install.size(), lastCopy = 0;
    for (size_t i = 0; i < install.size(); ++i) {
        if (StartsWith(install[i], L"copy /y ")) ++copyLines, lastCopy = i;
        if (StartsWith(install[i], L"RegeditEx ")) firstRegistry = std::min(firstRegistry, i);
        if (Has(install[i], L"\\Known Packages x64\" \"" + q.ide64PackageFolder + L"\\dcl")) ++x64;
    }
    EXPECT_EQ(copyLines, copies.size());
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
    EXPECT_TRUE(Ide64PackageCopies(r.release, r.plan, q).empty());
    const std::wstring text = GenerateInstallScript(r.release, r.plan, q);
    EXPECT_FALSE(Has(text, L"Known Packages x64") || Has(text, L"copy /y"));
    fx::RemoveTree(r.root);
}

// ---- The scripts run ----------------------------------------------------------------

TEST_F(ScriptRun, D12CompileInstallUninstallWin32AndWin64) {
    const fx::IdeVersion& v = fx::Version(L"d12");
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d12");
    const fx::SuiteOptions options{.suffixes = {L"RS16"}, .currentSuffixes = {L"RS29", L"RS37"}};
    // Wine's cmd.exe expands a "%" inside an expanded variable once more
    // (Windows does not), so the folder that runs here carries no "%";
    // ProtocolQuotingAndWhatEachPlatformGets checks that one is doubled.
    const Release r = MakeRelease(L"Dev Suite! 新版", options, L"RS29");
    ASSERT_TRUE(r.plan.Ok());
    const ScriptRequest q = RequestFor(v, r.root, &ide, true);

    const fx::RunResult compile = RunScript(GenerateCompileScript(r.release, r.plan, q), 600000);
    EXPECT_EQ(ErrorLines(compile), Lines{});
    ASSERT_FALSE(compile.lines.empty());
    EXPECT_EQ(FilesBelow(r.root + L"Library\\"), LowerSet(fx::ExpectedGeneratedFiles(r.root, L"RS29", options, true, true)));
    const std::vector<int> m = Markers(compile.lines, L"Position:");
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), 100);
    EXPECT_EQ(compile.lines.back(), L"编译完成！感谢使用！--Kestrune");
    size_t win64 = std::count(r.plan.win64.begin(), r.plan.win64.end(), true);
    EXPECT_EQ(fx::ReadCompilerTrace(ide).size(), r.release.packages.size());
    EXPECT_EQ(fx::ReadCompiler64Trace(ide).size(), win64);

    const std::wstring base = v.baseKey;
    SeedIdeSettings(base);
    const RegDump before = Dump(base);
    const fx::RunResult install = RunScript(GenerateInstallScript(r.release, r.plan, q));
    EXPECT_EQ(ErrorLines(install), Lines{});
    EXPECT_EQ(install.lines.back(), L"安装完毕，享受吧！。");
    const RegDump installed = Dump(base);
    const std::wstring bpl32 = r.root + L"Library\\RS29\\Win32\\BPL\\";
    size_t registered = 0;
    for (const auto& c : fx::CurrentPackages()) {
        auto it = installed.find(L"\\Known Packages|" + bpl32 + fx::CurrentBplName(c, L"RS29"));
        EXPECT_EQ(it != installed.end(), c.Registered()) << U8(c.base);
        if (it != installed.end()) {
            EXPECT_EQ(it->second, c.description);
            EXPECT_TRUE(tk::FileExists(it->first.substr(it->first.find(L'|') + 1))) << U8(it->first);
            ++registered;
        }
    }
    EXPECT_GT(registered, 100u);
    EXPECT_EQ(installed.at(L"\\Environment Variables|OrnDEV"), NoSlash(r.root));
    EXPECT_EQ(installed.at(L"\\Environment Variables|Path"), L"C:\\Mine\\Bpl;" + NoSlash(bpl32));
    for (const wchar_t* platform : {L"Win32", L"Win64"}) {
        SCOPED_TRACE(U8(platform));
        const std::wstring out = r.root + L"Library\\RS29\\" + platform;
        EXPECT_EQ(installed.at(L"\\Library\\" + std::wstring(platform) + L"|Search Path"),
                  L"$(BDSLIB)\\$(Platform)\\release;C:\\Mine\\" + std::wstring(platform) + L";" + out + L"\\BPL;" +
                      out + L"\\DCP;" + out + L"\\DCU");
        const std::wstring browsing = installed.at(L"\\Library\\" + std::wstring(platform) + L"|Browsing Path");
        EXPECT_TRUE(StartsWith(browsing, L"$(BDS)\\source\\rtl\\common;C:\\Mine\\src;$(OrnDev)\\ExpressBars\\Sources\\;"));
        EXPECT_EQ(std::count(browsing.begin(), browsing.end(), L';'), 2 + 27);
    }

    const fx::RunResult uninstall = RunScript(GenerateUnInstallScript(r.release, r.plan, q));
    EXPECT_EQ(ErrorLines(uninstall), Lines{});
    EXPECT_EQ(uninstall.lines.back(), L"卸载完毕！。");
    EXPECT_EQ(Dump(base), before);
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(r.root);
}

TEST_F(ScriptRun, D13With64BitIdeCppFilesAndDebugUnits) {
    const fx::IdeVersion& v = fx::Version(L"d13");
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d13", {.ide64 = true, .cppBuilder = true});
    const Release r = MakeRelease(L"Suite 13", SmallOptions({L"RS37"}, {}), L"RS37");
    ASSERT_TRUE(r.plan.Ok());
    ScriptRequest q = RequestFor(v, r.root, &ide, true);
    q.cpp = q.debugDcu = q.ide64 = true;
    q.ide64PackageFolder = work + L"Studio\\37.0\\Bpl\\Win64";

    // Compile: every package for both platforms (design-time ones with dcc64
    // too, the strict compiler refusing nothing), the C++ files of each, and
    // the runtime packages' debug units.
    const fx::RunResult compile = RunScript(GenerateCompileScript(r.release, r.plan, q), 600000);
    EXPECT_EQ(ErrorLines(compile), Lines{});
    size_t runtime = 0;
    for (const auto& p : r.release.packages) runtime += !p.IsDesignTime();
    ASSERT_GT(runtime, 0u);
    ASSERT_LT(runtime, r.release.packages.size());
    EXPECT_EQ(fx::ReadCompilerTrace(ide).size(), r.release.packages.size() + runtime);
    EXPECT_EQ(fx::ReadCompiler64Trace(ide).size(), r.release.packages.size() + runtime);
    for (const wchar_t* platform : {L"Win32", L"Win64"}) {
        SCOPED_TRACE(U8(platform));
        const std::wstring out = r.root + L"Library\\RS37\\" + platform + L"\\";
        for (const auto& p : r.release.packages) {
            const std::wstring unit = fx::UnitOfFolder(p.folder);
            for (const std::wstring& f : {L"BPL\\" + p.BplFileName(L"370"), L"LIB\\" + p.name + L".bpi",
                                          L"LIB\\" + p.name + L".lib", L"HPP\\" + unit + L".hpp"})
                EXPECT_TRUE(tk::FileExists(out + f)) << U8(f);
            EXPECT_EQ(tk::FileExists(out + L"DebugDCU\\" + p.BplFileName(L"370")), !p.IsDesignTime()) << U8(p.name);
            if (!p.IsDesignTime()) {
                EXPECT_TRUE(tk::FileExists(out + L"DebugDCU\\" + unit + L".dcu")) << U8(unit);
            }
            EXPECT_FALSE(tk::FileExists(out + L"DCP\\" + p.name + L".bpi")) << "the .bpi belongs to LIB";
        }
    }

    // Install: the 32-bit IDE's lists and paths hold nothing of Win64; the
    // 64-bit IDE's list names its own copies; the C++ paths and the debug
    // folders follow the user's own entries.
    const std::wstring base = v.baseKey;
    SeedIdeSettings(base);
    PutValue(base + L"\\C++\\Paths\\Win32", L"IncludePath", L"$(BDSINCLUDE);C:\\Mine\\inc");
    PutValue(base + L"\\C++\\Paths\\Win64", L"LibraryPath", L"C:\\Mine\\lib64");
    const RegDump before = Dump(base);
    // As the install runs it: the note of what was there first, the script, OrnDEV.
    std::wstring error;
    ASSERT_TRUE(SuiteRegistration::Record(L"d13", error)) << U8(error);
    const fx::RunResult install = RunScript(GenerateInstallScript(r.release, r.plan, q));
    EXPECT_EQ(ErrorLines(install), Lines{});
    ASSERT_TRUE(SuiteRegistration::AfterInstall(L"d13", q.suiteFolder, true, error)) << U8(error);
    const RegDump installed = Dump(base);
    for (const auto& [name, data] : installed)
        if (StartsWith(name, L"\\Known Packages|") || StartsWith(name, L"\\Environment Variables|")) {
            EXPECT_FALSE(Has(name + data, L"Win64")) << U8(name + L" = " + data);
        }
    size_t x64 = 0;
    for (const auto& [name, data] : installed)
        if (StartsWith(name, L"\\Known Packages x64|") && name.size() > 20) {
            ++x64;
            EXPECT_TRUE(StartsWith(name.substr(20), q.ide64PackageFolder + L"\\dcl")) << U8(name);
        }
    size_t design = 0;
    for (const auto& p : r.release.packages) {
        if (p.IsRegistered() && p.IsDesignTime()) {
            ++design;
            EXPECT_EQ(installed.at(L"\\Known Packages x64|" + q.ide64PackageFolder + L"\\" + p.BplFileName(L"370")),
                      p.source.description.empty() ? p.name : p.source.description);
        }
        EXPECT_TRUE(tk::FileExists(q.ide64PackageFolder + L"\\" + p.BplFileName(L"370"))) << U8(p.name);
    }
    EXPECT_EQ(x64, design);
    const std::wstring out32 = r.root + L"Library\\RS37\\Win32\\", out64 = r.root + L"Library\\RS37\\Win64\\";
    EXPECT_EQ(installed.at(L"\\C++\\Paths\\Win32|IncludePath"), L"$(BDSINCLUDE);C:\\Mine\\inc;" + out32 + L"HPP");
    EXPECT_EQ(installed.at(L"\\C++\\Paths\\Win32|LibraryPath_Clang32"), out32 + L"LIB");
    EXPECT_EQ(installed.at(L"\\C++\\Paths\\Win64|LibraryPath"), L"C:\\Mine\\lib64;" + out64 + L"LIB");
    EXPECT_EQ(installed.at(L"\\Library\\Win64|Debug DCU Path"), L"$(BDSLIB)\\$(Platform)\\debug;" + out64 + L"DebugDCU");

    // Uninstall: every key as it was (what the install made taken away by
    // its note), the copies gone.
    const fx::RunResult uninstall = RunScript(GenerateUnInstallScript(r.release, r.plan, q));
    EXPECT_EQ(ErrorLines(uninstall), Lines{});
    SuiteRegistration::Given given;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(L"d13", q.suiteFolder, given, error)) << U8(error);
    EXPECT_EQ(given, SuiteRegistration::Given::Back);
    EXPECT_EQ(Dump(base), before);
    EXPECT_TRUE(fx::ListFiles(q.ide64PackageFolder + L"\\").empty());
}

// A package whose requires clause names packages under conditions that do
// not hold for the version: planned and built without them, both platforms.
TEST_F(ScriptRun, ConditionalRequirementsAreBuiltAsTheCompilerReadsThem) {
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d12");
    fx::SuiteOptions options = SmallOptions({L"RS29"}, {});
    options.extraFiles = {{L"ExpressCore Library\\Packages\\dxKtCondRS29.dpk",
                           "package dxKtCondRS29;\r\n{$RUNONLY}\r\nrequires\r\n  rtl,\r\n{$IFDEF VER350}\r\n"
                           "  dxGoneRS28,\r\n{$ENDIF}\r\n{$IFNDEF VER360}\r\n  dxAlsoGoneRS29,\r\n{$ENDIF}\r\n"
                           "  dxCoreRS29;\r\nend.\r\n"}};
    const Release r = MakeRelease(L"Suite", options, L"RS29");
    ASSERT_TRUE(r.plan.Ok()) << U8(r.plan.problems.empty() ? L"" : DescribeProblem(r.plan.problems[0]));
    const ScriptRequest q = RequestFor(fx::Version(L"d12"), r.root, &ide, true);
    EXPECT_EQ(ErrorLines(RunScript(GenerateCompileScript(r.release, r.plan, q))), Lines{});
    for (const wchar_t* platform : {L"Win32", L"Win64"})
        EXPECT_TRUE(tk::FileExists(r.root + L"Library\\RS29\\" + platform + L"\\BPL\\dxKtCondRS29.bpl")) << U8(platform);
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(r.root);
}

TEST_F(ScriptRun, AWrongBuildOrderFailsWithTheCompilersError) {
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d10.3");
    const Release r = MakeRelease(L"Suite", SmallOptions({L"RS26"}, {}), L"RS26");
    ASSERT_TRUE(r.plan.Ok());
    ASSERT_GT(r.release.packages.size(), 5u);
    const ScriptRequest q = RequestFor(fx::Version(L"d10.3"), r.root, &ide, false);

    BuildPlan reversed = r.plan;
    std::reverse(reversed.order.begin(), reversed.order.end());
    const Lines errors = ErrorLines(RunScript(GenerateCompileScript(r.release, reversed, q)));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                           [](auto& l) { return Has(l, L"Fatal: E2202 Required package 'dxCoreRS26' not found"); }),
              errors.end());
    // The planned order builds them all.
    fx::RemoveTree(r.root + L"Library");
    EXPECT_EQ(ErrorLines(RunScript(GenerateCompileScript(r.release, r.plan, q))), Lines{});
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(r.root);
}

TEST_F(ScriptRun, Xe2Win64BesideItsTemplate) {
    const fx::IdeVersion& v = fx::Version(L"xe2");
    const fx::FakeIde ide = fx::RegisterFakeIde(L"xe2");
    const fx::SuiteOptions& options = SmallOptions({}, {L"RS16"});
    const Release r = MakeRelease(L"Suite XE2", options, L"RS16");
    ASSERT_TRUE(r.plan.Ok());
    ScriptRequest q = RequestFor(v, r.root, &ide, true);
    q.win32 = false;

    const fx::RunResult compile = RunScript(GenerateCompileScript(r.release, r.plan, q));
    EXPECT_EQ(ErrorLines(compile), Lines{});
    EXPECT_TRUE(fx::ReadCompilerTrace(ide).empty());
    // Runtime packages only, into the Win64 tree; nothing of Win32.
    std::set<std::wstring> expected;
    const std::wstring out = r.root + L"Library\\RS16\\Win64\\";
    size_t runtime = 0;
    for (const auto& p : r.release.packages) {
        if (p.IsDesignTime()) continue;
        ++runtime;
        for (const std::wstring& f : {L"BPL\\" + p.name + L".bpl", L"DCP\\" + p.name + L".dcp", L"DCP\\" + p.name + L".bpi"})
            expected.insert(fx::Lower(out + f));
    }
    EXPECT_EQ(fx::ReadCompiler64Trace(ide).size(), runtime);
    std::set<std::wstring> packagesBuilt;
    for (const auto& f : FilesBelow(r.root + L"Library\\"))
        if (!Has(f, L"\\dcu\\") && !Has(f, L".dcu")) packagesBuilt.insert(f);
    EXPECT_EQ(packagesBuilt, expected);

    const std::wstring base = v.baseKey;
    SeedIdeSettings(base);
    const RegDump before = Dump(base);
    EXPECT_EQ(ErrorLines(RunScript(GenerateInstallScript(r.release, r.plan, q))), Lines{});
    RegDump installed = Dump(base);
    // The template does the Win32 part and the packages; this one only Library\Win64.
    for (auto& [name, data] : before)
        if (!Has(name, L"\\Library\\Win64|")) {
            EXPECT_EQ(installed[name], data) << U8(name);
        }
    EXPECT_TRUE(Has(installed[L"\\Library\\Win64|Search Path"], out + L"DCU"));
    EXPECT_EQ(ErrorLines(RunScript(GenerateUnInstallScript(r.release, r.plan, q))), Lines{});
    EXPECT_EQ(Dump(base), before);
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(r.root);
}
