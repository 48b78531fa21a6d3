// A build that remembers, seen from the command line: after any edit an
// incremental compile leaves the output a fresh build leaves (the fake
// compiler writes into each output a fingerprint of what it was built
// from), an install takes only a current, whole build, and a compile killed
// half way goes on from where it got to.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "jobs/BuildRecord.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;

const std::wstring kSuite = L"C:\\kt\\suite";
const std::wstring kOutput = kSuite + L"\\Library\\RS29";

// Five component folders of the current release, nine packages that build
// on each other: dxCore under all, cxLibrary over dxTheme and dxGDIPlus,
// dxGaugeControl over cxLibrary, design packages over them.
fx::SuiteOptions SmallRelease() {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29"};
    const std::set<std::wstring> kept = {L"ExpressCore Library", L"ExpressLibrary", L"ExpressGDI+ Library",
                                         L"XP Theme Manager", L"ExpressCommon Library"};
    for (const wchar_t* f : fx::ComponentFolders())
        if (!kept.count(f)) options.omit.push_back(f);
    return options;
}

// The files of a clean build that an incremental one lacks or holds other
// bytes of; empty when none. A file no step writes any more (C++Builder
// files asked for: the .bpi goes into LIB, no longer into DCP) stays where
// the earlier build left it, as it did before builds were remembered.
std::string Differences(const std::map<std::wstring, std::string>& incremental,
                        const std::map<std::wstring, std::string>& fresh) {
    std::string out;
    for (const auto& [path, bytes] : fresh) {
        auto it = incremental.find(path);
        if (it == incremental.end()) out += "\n  missing: " + Narrow(path);
        else if (it->second != bytes) out += "\n  stale: " + Narrow(path);
    }
    return out;
}

// The packages the compilers were started for since the trace was cleared.
std::multiset<std::wstring> CompiledPackages(const fx::FakeIde& ide) {
    std::multiset<std::wstring> names;
    for (const auto& e : fx::ReadCompilerTrace(ide)) {
        const size_t dpk = fx::Lower(e.commandLine).find(L".dpk");
        if (dpk == std::wstring::npos) continue;
        const size_t start = e.commandLine.find_last_of(L"\\/", dpk) + 1;
        names.insert(e.commandLine.substr(start, dpk - start));
    }
    return names;
}

// A file's bytes with `from` replaced by `to` (the first place only); the
// edit must be there to make.
void Replace(const std::wstring& relative, const std::string& from, const std::string& to) {
    const std::wstring path = kSuite + L"\\" + relative;
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(path, bytes)) << Narrow(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << Narrow(path) << " has no \"" << from << "\"";
    bytes.replace(at, from.size(), to);
    base::WriteFileBytes(path, bytes);
}

// The requires clause of a package file, one more package in front, in
// whichever of the release's forms it is written.
void Require(const std::wstring& relative, const std::string& package) {
    const std::wstring path = kSuite + L"\\" + relative;
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(path, bytes)) << Narrow(path);
    std::string lower = bytes;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return (char)::tolower((unsigned char)c); });
    const size_t at = lower.find("\nrequires");
    ASSERT_NE(at, std::string::npos) << Narrow(path);
    bytes.insert(at + 9, " " + package + ",");
    base::WriteFileBytes(path, bytes);
}

ConsoleRun Compile(const std::wstring& options) {
    ConsoleRun run = RunKestrune(L"compile --ide d12" + options, kSuite, 200000);
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    return run;
}

}  // namespace

// After each edit, in turn, an incremental compile runs a compiler for what
// changed, and its output tree is byte for byte a clean rebuild's.
TEST(CurrentBuild, AfterEachEditTheIncrementalOutputIsACleanRebuilds) {
    fx::MakeSuiteTree(kSuite, SmallRelease());
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12", {.cppBuilder = true});
    // The version include file beside every unit, where the compiler reads it.
    RunKestrune(L"check --suite \"" + kSuite + L"\"");
    const std::wstring include = L"XP Theme Manager\\Sources\\cxVer.inc";
    ASSERT_TRUE(base::FileExists(kSuite + L"\\" + include));
    Compile(L"");

    struct Edit {
        const char* what;
        std::function<void()> make;
        std::wstring options;  // from this edit on
    };
    const std::wstring core = L"ExpressCore Library\\Sources\\dxCore.pas";
    const std::vector<Edit> edits = {
        {"a unit, below its interface",
         [&] { Replace(core, "implementation\r\n", "implementation\r\n\r\nconst Edited = 1;\r\n"); }, L""},
        {"a unit's interface",
         [&] { Replace(L"XP Theme Manager\\Sources\\dxTheme.pas", "interface\r\n", "interface\r\n\r\nconst Shown = 1;\r\n"); },
         L""},
        {"a form", [&] { Replace(L"ExpressCommon Library\\Sources\\dxComn.dfm", "Left = 0", "Left = 8"); }, L""},
        {"an include file", [&] { Replace(include, "\r\n", "\r\n{$DEFINE EDITED}\r\n"); }, L""},
        {"a requires clause", [&] { Require(L"ExpressGDI+ Library\\Packages\\dxGDIPlusRS29.dpk", "dxThemeRS29"); }, L""},
        {"a compiler switch (C++Builder files: -JL and their folders)", [] {}, L" --cpp"},
        {"the compiler itself replaced",
         [&] {
             std::string exe;
             ASSERT_TRUE(base::ReadFileBytes(d12.dccExe, exe));
             base::WriteFileBytes(d12.dccExe, exe + std::string(512, '\x5a'));
         },
         L" --cpp"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const auto before = TreeBytes(kOutput);
        edit.make();
        if (HasFatalFailure()) return;
        fx::ClearTraces(d12);
        Compile(edit.options);
        EXPECT_FALSE(CompiledPackages(d12).empty()) << "the edit was not seen";
        const auto incremental = TreeBytes(kOutput);
        EXPECT_NE(Differences(incremental, before), "") << "the edit changes no output: the comparison shows nothing";
        Compile(edit.options + L" --delete-output");
        const auto fresh = TreeBytes(kOutput);
        EXPECT_EQ(Differences(incremental, fresh), "");
    }
}

namespace {

// The refusal line of an install that found the build not current.
std::wstring RefusalOf(const ConsoleRun& run, const std::wstring& version) {
    for (const auto& lines : {run.outLines, run.errLines})
        for (const auto& line : lines)
            if (line.find(L"Dev的" + version + L"版本") != std::wstring::npos &&
                line.find(L"编译未完成、失败或源文件已改变") != std::wstring::npos)
                return line;
    return L"";
}

// The command the refusal names: "命令行：Kestrune compile ...）".
std::wstring NamedCommand(const std::wstring& refusal) {
    const size_t at = refusal.find(L"命令行：Kestrune ");
    if (at == std::wstring::npos) return L"";
    const size_t from = at + wcslen(L"命令行：Kestrune ");
    return refusal.substr(from, refusal.find(L"）", from) - from);
}

struct FailedBuild {
    const wchar_t* version;
    fx::SuiteOptions suite;
    const wchar_t* unit;     // edited, so that its package builds again
    const wchar_t* failing;  // that package's compile fails
    const wchar_t* named;    // what the refusal names
    std::wstring refusal;    // the whole line, where it is known
};

// A compile whose package fails leaves a build that is not whole: the install
// refuses with the package named and the compile that mends it, exits
// non-zero and writes nothing into the registry, not even a backup. The
// named compile makes the install go through.
void InstallAfterAFailedPackage(const FailedBuild& c) {
    const std::wstring v = c.version;
    fx::MakeSuiteTree(kSuite, c.suite);
    fx::FakeIde ide = fx::RegisterFakeIde(v);
    ConsoleRun first = RunKestrune(L"compile --ide " + v, kSuite, 200000);
    ASSERT_EQ(first.exitCode, 0u) << first.out << first.err;
    // The earlier build is all there; the new one fails.
    Replace(c.unit, "implementation\r\n", "implementation\r\n\r\nconst Edited = 1;\r\n");
    fx::SetCompilerControls(ide.binDir, {.fail = c.failing});
    ConsoleRun failed = RunKestrune(L"compile --ide " + v, kSuite, 200000);
    ASSERT_EQ(failed.exitCode, 1u) << failed.out << failed.err;

    std::wstring local(MAX_PATH, L'\0');
    local.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), MAX_PATH));
    const std::wstring backups = local + L"\\Kestrune\\Backups";
    const auto keys = Export(v);
    const auto own = fx::ExportKey(L"Software\\Kestrune");
    const Lines backedUp = fx::ListFiles(backups);
    ConsoleRun install = RunKestrune(L"install --ide " + v + L" --yes", kSuite, 120000);
    EXPECT_NE(install.exitCode, 0u) << install.out;
    const std::wstring refusal = RefusalOf(install, v);
    EXPECT_NE(refusal.find(c.named), std::wstring::npos) << install.out << install.err;
    if (!c.refusal.empty()) EXPECT_EQ(refusal, c.refusal);
    EXPECT_TRUE(Unchanged(keys, Export(v)));
    EXPECT_TRUE(Unchanged(own, fx::ExportKey(L"Software\\Kestrune")));
    EXPECT_EQ(fx::ListFiles(backups), backedUp) << "a refused install made a backup";

    const std::wstring command = NamedCommand(refusal);
    ASSERT_TRUE(command.starts_with(L"compile --ide " + v + L" --suite \"" + kSuite + L"\"")) << Narrow(refusal);
    fx::SetCompilerControls(ide.binDir, {});
    ConsoleRun mended = RunKestrune(command, L"", 200000);
    EXPECT_EQ(mended.exitCode, 0u) << mended.out << mended.err;
    ConsoleRun again = RunKestrune(L"install --ide " + v + L" --yes", kSuite, 120000);
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_EQ(RefusalOf(again, v), L"");
}

}  // namespace

TEST(CurrentBuild, AfterAFailedPackageTheInstallRefusesAndTheRegistryStaysAsItWas) {
    InstallAfterAFailedPackage(
        {L"d12", SmallRelease(), L"ExpressLibrary\\Sources\\cxLibrary.pas", L"cxLibraryRS29", L"cxLibraryRS29",
         // The failed package, and the one of its folder whose unit changed;
         // those that need it were not built and are as the last build left them.
         L"Dev的d12版本有2个包未编译或不是最新的（cxLibraryRS29、dclcxLibraryRS29），编译未完成、失败或源文件已改变。"
         L"请运行“Kestrune compile”编译后再试（命令行：Kestrune compile --ide d12 --suite \"C:\\kt\\suite\"），"
         L"此版本未安装！！"});
}

TEST(CurrentBuild, AfterAFailedPackageOfATemplateVersionTheInstallRefusesAndTheRegistryStaysAsItWas) {
    fx::SuiteOptions d7;
    d7.suffixes = {L"D7"};
    InstallAfterAFailedPackage(
        {L"d7", d7, L"ExpressCore Library\\Sources\\dxCore.pas", L"dxCoreD7", L"Dev的d7版本的编译未完成",
         // Its build is one step: named as a whole.
         L"Dev的d7版本的编译未完成、失败或源文件已改变。请运行“Kestrune compile”编译后再试（命令行：Kestrune compile "
         L"--ide d7 --suite \"C:\\kt\\suite\"），此版本未安装！！"});
}

// Kestrune killed while one compiler hangs: what had ended is in the record,
// and the next compile builds exactly the rest, to a clean rebuild's output.
TEST(CurrentBuild, AKilledCompileGoesOnWithExactlyWhatWasNotFinished) {
    fx::MakeSuiteTree(kSuite, SmallRelease());
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    // cxLibrary hangs; what needs it waits; the rest can end.
    const std::set<std::wstring> rest = {L"cxLibraryRS29", L"dclcxLibraryRS29", L"dxGaugeControlRS29",
                                         L"dcldxGaugeControlRS29"};
    std::vector<std::wstring> finished;
    const std::vector<std::wstring> omitted = SmallRelease().omit;
    for (const auto& p : fx::CurrentPackages())
        if (std::find(omitted.begin(), omitted.end(), p.folder) == omitted.end() && !rest.count(p.base + L"RS29"))
            finished.push_back(p.base + L"RS29");
    ASSERT_EQ(finished.size(), 5u);
    fx::SetCompilerControls(d12.binDir, {.hangAt = L"cxLibraryRS29"});

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + fx::FixtureBinDir() + L"Kestrune.com\" compile --ide d12";
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 kSuite.c_str(), &si, &pi));
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // The point of the kill: the hanging compiler runs and every other
    // package that could be built has its entry.
    auto recorded = [&] {
        const buildrecord::BuildRecord record(kOutput + L"\\Win32");
        return std::all_of(finished.begin(), finished.end(), [&](const std::wstring& p) {
            const buildrecord::Entry* e = record.Last(buildrecord::StepName(L"Win32", p));
            return e && e->result == buildrecord::Result::Built;
        });
    };
    const bool ready = fx::WaitUntil(
        [&] { return CompiledPackages(d12).count(L"cxLibraryRS29") && recorded(); }, 120000);
    ::TerminateProcess(process.get(), 9);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(ready) << "the compile did not get to the hanging package";
    EXPECT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"DCC32.exe").empty(); }, 10000));

    fx::SetCompilerControls(d12.binDir, {});
    fx::ClearTraces(d12);
    Compile(L"");
    const auto compiled = CompiledPackages(d12);
    EXPECT_EQ(std::set<std::wstring>(compiled.begin(), compiled.end()), rest);
    EXPECT_EQ(compiled.size(), rest.size()) << "a package was built twice";
    const auto resumed = TreeBytes(kOutput);
    Compile(L" --delete-output");
    const auto fresh = TreeBytes(kOutput);
    EXPECT_EQ(Differences(resumed, fresh), "");
    EXPECT_EQ(resumed.size(), fresh.size());
}
