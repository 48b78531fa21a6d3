// The operations from the command line as a build machine runs them: fake
// IDEs, a generated suite, Kestrune typed in cmd.exe, the exit code and the
// registry of every IDE read before and after. Each scenario has a fresh
// prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "KestruneVersion.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/Json.h"
#include "files/Folders.h"
#include "keptstate/BackupFolder.h"
#include "keptstate/OperationLog.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;

// It has no trailing backslash, so the scenarios add the separator themselves, as in kSuite +
// L"\\Library". It also holds no space, which lets it stand unquoted in paths passed to --log or
// --suite.
const std::wstring kSuite = L"C:\\kt\\suite";

// The lines of a run, each version's backup line (install and uninstall)
// standing for its file.
Lines RunLines(const std::wstring& verb, const std::wstring& done, const Lines& versions, bool backups = false) {
    // Builds the whole expected list, so a scenario can compare with == and an extra, missing or
    // swapped line fails. For the versions d7 and xe2 it gives 2 * 2 + 1 = 5 lines, and with
    // backups 2 * 3 + 1 = 7, the backup line standing before its version's two. Pass the versions
    // in the order the run works through them, which is not always the order typed after --ide.
    Lines lines;
    for (const auto& v : versions) {
        if (backups) lines.push_back(fx::BackupLine(v));
        lines.push_back(L"正在" + verb + L"Dev的" + v + L"版本,请稍候...");
        lines.push_back(L"Dev 的" + v + L"版本已成功" + verb + L"！！");
    }
    lines.push_back(done);
    return lines;
}
// These three end lines stand for a run in which no asked version was passed over. A run that
// leaves one out ends on another line that names it, as the scenarios about passed-over versions
// expect.
const wchar_t kCompiled[] = L"编译工作全部完成谢谢合作！";
const wchar_t kInstalled[] = L"安装工作全部完成谢谢合作！";
const wchar_t kUninstalled[] = L"卸载工作全部完成谢谢合作！";

// What a compile leaves, which is all an install looks at.
void MarkCompiled(const std::wstring& v) { fx::MakeCompiledOutput(kSuite, v); }

bool JobFilesLeft() {
    for (const auto& f : fx::ListFiles(Folders::TempFolder(), false)) {
        std::wstring name = fx::Lower(f);
        if (name.ends_with(L".bat") || name == L"regeditex.exe") return true;
    }
    return false;
}
void PutString(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    ASSERT_TRUE(fx::PutRegText(key, name, value)) << Narrow(key);
}
// The lists a user's IDE holds before the suite comes, which the uninstall
// gives back.
void PutUserLists(const std::wstring& v) {
    const std::wstring base = fx::Version(v).baseKey;
    const std::wstring library = base + (fx::Version(v).platformLevel ? L"\\Library\\Win32" : L"\\Library");
    PutString(base + L"\\Environment Variables", L"Path", L"C:\\kt\\tools");
    PutString(library, L"Search Path", L"$(BDS)\\lib");
    PutString(library, L"Browsing Path", L"$(BDS)\\source\\rtl");
}

// The printed lines, each backup line checked and shown as fx::BackupLine.
Lines WithBackupsChecked(const Lines& printed) {
    // Brings the printed backup lines into the form RunLines gives with backups set, since both
    // end up as fx::BackupLine. What the helper finds wrong with a line comes back in the text,
    // which must be empty; the lines are returned either way, so the caller's comparison still
    // runs.
    std::wstring faults;
    Lines lines = fx::WithBackupLinesShown(printed, faults);
    EXPECT_EQ(faults, L"");
    return lines;
}

// Asks for the attributes of the drive's root, which fails when no drive w: exists. A compile maps
// the drive while it works, so the answer must be true in the middle of one and false after it has
// ended.
bool DriveWMapped() { return ::GetFileAttributesW(L"w:\\") != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(CommandLineList, TwoFakeIdesOneALine) {
    // Two IDEs that differ in one point: the suite is marked installed in xe2 alone. The expected
    // lines have three fields parted by tabs, the version, its bin folder and its state, so a
    // script can split them.
    fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    fx::FakeIde xe2 = fx::RegisterFakeIde(L"xe2");
    fx::MarkSuiteInstalled(L"xe2");
    ConsoleRun run = RunKestrune(L"list");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.outLines, (Lines{L"d7\t" + d7.binDir + L"\t未安装 (not installed)",
                                  L"xe2\t" + xe2.binDir + L"\t已安装 (installed)"}));
    EXPECT_EQ(run.err, "");
}

TEST(CommandLineRun, CompileInstallUninstallGiveEachRegistryBack) {
    const Lines versions = {L"d7", L"xe2"};
    fx::MakeSuiteTree(kSuite);
    std::map<std::wstring, std::set<std::wstring>> before;
    for (const auto& v : versions) {
        fx::RegisterFakeIde(v);
        fx::PutUserPackage(v, L"C:\\kt\\mine\\MyComponents.bpl");
        PutUserLists(v);
        before[v] = Export(v);
    }
    std::wstring logFile = fx::NewTempFolder(L"log") + L"compile.log";

    // The suite is the current folder, as for the window.
    ConsoleRun compile = RunKestrune(L"compile --ide d7,xe2 --log \"" + logFile + L"\"", kSuite, 180000);
    EXPECT_EQ(compile.exitCode, 0u) << compile.err;
    EXPECT_EQ(compile.outLines, RunLines(L"编译", kCompiled, versions));
    for (const auto& v : versions)
        for (const auto& file : fx::ExpectedCompileFiles(kSuite, v)) EXPECT_TRUE(base::FileExists(file)) << Narrow(file);
    // The log file is what the console printed, as UTF-8.
    std::string logged;
    ASSERT_TRUE(base::ReadFileBytes(logFile, logged));
    EXPECT_EQ(logged, base::FromWide(base::ToWide(compile.out, 936), CP_UTF8));

    ConsoleRun install = RunKestrune(L"install --ide xe2,d7 --yes", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    EXPECT_EQ(WithBackupsChecked(install.outLines), RunLines(L"安装", kInstalled, versions, true));
    for (const auto& v : versions) EXPECT_FALSE(Unchanged(before[v], Export(v))) << "nothing installed in " << Narrow(v);

    ConsoleRun uninstall = RunKestrune(L"uninstall --ide all --yes --suite \"" + kSuite + L"\"", L"", 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    Lines expected = {L"卸载：请您确认是否卸载已安装的Dev控件？", L"→ 确定（--yes）"};
    for (const auto& line : RunLines(L"卸载", kUninstalled, versions, true)) expected.push_back(line);
    EXPECT_EQ(WithBackupsChecked(uninstall.outLines), expected);
    for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << Narrow(v);
    EXPECT_FALSE(JobFilesLeft());
    EXPECT_FALSE(DriveWMapped());
}

TEST(CommandLineRun, EachRunIsHeadedKeptInTheLogsFolderAndAsQuietOrVerboseAsAsked) {
    fx::MakeSuiteTree(kSuite);
    const fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    const std::wstring suite = kSuite + L"\\";
    auto contains = [](const Lines& lines, const std::wstring& part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
    };

    // The head: what ran on what; the last line: where the run's log is,
    // in the Logs folder, holding the head and every line printed.
    ConsoleRun run = RunKestrune(L"compile --ide d7 --stop-on-error", kSuite, 180000);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    ASSERT_FALSE(run.head.empty()) << run.out;
    EXPECT_EQ(run.head[0], L"==== Kestrune " + std::wstring(KESTRUNE_VERSION_TEXT) + L" ====");
    // Every option, the system and its processors.
    for (const std::wstring& part :
         {std::wstring(L"操作：编译"), std::wstring(L"命令行：compile --ide d7 --stop-on-error"),
          std::wstring(L"当出现错误时自动终止=是"), std::wstring(L"同时编译64位=否"), std::wstring(L"同时生成C++Builder文件=否"),
          std::wstring(L"同时编译调试版DCU=否"), std::wstring(L"同时运行的编译器=自动（"), std::wstring(L"系统：Windows "),
          std::wstring(L"处理器 "), L"Dev源代码目录：" + suite, d7.binDir, d7.dccExe})
        EXPECT_TRUE(contains(run.head, part)) << Narrow(part) << "\n" << run.out;
    EXPECT_EQ(run.outLines, RunLines(L"编译", kCompiled, {L"d7"}));
    // A summary per version and for the run, with the time taken; the end
    // time and the time taken before the log's own line.
    ASSERT_EQ(run.summary.size(), 2u) << run.out;
    EXPECT_TRUE(run.summary[0].starts_with(L"汇总 d7：已编译；步骤 1 个：已编译 1，最新 0，失败 0，未编译 0；用时 "))
        << Narrow(run.summary[0]);
    EXPECT_TRUE(run.summary[1].starts_with(L"汇总：1 个版本，1 个全部完成；已编译 1，最新 0，失败 0，未编译 0；用时 "))
        << Narrow(run.summary[1]);
    EXPECT_TRUE(run.endLine.starts_with(L"==== 结束于 2") && run.endLine.find(L"，用时 ") != std::wstring::npos)
        << Narrow(run.endLine);
    const std::wstring prefix = L"本次输出信息已保存到：" + OperationLog::DefaultFolder();
    ASSERT_EQ(run.logFileLine.rfind(prefix, 0), 0u) << Narrow(run.logFileLine);
    const std::wstring kept = run.logFileLine.substr(prefix.size() - OperationLog::DefaultFolder().size());
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(kept, bytes)) << Narrow(kept);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    Lines file = base::SplitLines(base::ToWide(bytes.substr(3), CP_UTF8));
    if (!file.empty() && file.back().empty()) file.pop_back();
    // Every line printed but the one that names the file, in order.
    Lines printed = base::SplitLines(base::ToWide(run.out, 936));
    if (!printed.empty() && printed.back().empty()) printed.pop_back();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), run.logFileLine);
    printed.pop_back();
    EXPECT_EQ(file, printed);

    // -q: the outcome and no progress; the kept log has every step still.
    ConsoleRun quiet = RunKestrune(L"compile --ide d7 -q", kSuite, 180000);
    EXPECT_EQ(quiet.exitCode, 0u) << quiet.err;
    EXPECT_EQ(quiet.err, "") << "no progress line";
    EXPECT_TRUE(quiet.head.empty()) << quiet.out;
    EXPECT_EQ(quiet.outLines, (Lines{L"Dev 的d7版本已成功编译！！", kCompiled}));
    ASSERT_EQ(quiet.summary.size(), 1u) << "the run's summary alone";
    EXPECT_TRUE(quiet.summary[0].starts_with(L"汇总：1 个版本"));
    EXPECT_FALSE(quiet.logFileLine.empty());
    // -v: the compiler's own lines too (built again: nothing changed since).
    ConsoleRun verbose = RunKestrune(L"compile --ide d7 --verbose --rebuild", kSuite, 180000);
    EXPECT_EQ(verbose.exitCode, 0u) << verbose.err;
    EXPECT_TRUE(contains(verbose.outLines, L" bytes code, ")) << verbose.out;
    EXPECT_TRUE(contains(verbose.outLines, L"正在编译Dev的d7版本,请稍候..."));
    EXPECT_FALSE(contains(run.outLines, L" bytes code, ")) << "not without -v";
    // Each run has a file of its own.
    EXPECT_EQ(OperationLog::Files(OperationLog::DefaultFolder()).size(), 3u);
}

TEST(CommandLineRun, Win64OfD12CompiledInstalledAndGivenBack) {
    // A release holding d12's packages (RS29) beside the old ones.
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    PutUserLists(L"d12");
    const auto before = Export(L"d12");
    const std::wstring lib = kSuite + L"\\Library\\RS29\\";

    ConsoleRun compile = RunKestrune(L"compile --ide d12 --win64", kSuite, 300000);
    EXPECT_EQ(compile.exitCode, 0u) << compile.err;
    EXPECT_EQ(compile.outLines, RunLines(L"编译", kCompiled, {L"d12"}));
    EXPECT_FALSE(fx::ReadCompiler64Trace(d12).empty());
    for (const auto& file : fx::ExpectedGeneratedFiles(kSuite + L"\\", L"RS29", options, true, true))
        EXPECT_TRUE(base::FileExists(file)) << Narrow(file);

    // Again with the old output deleted first: stale files of both
    // platforms and a folder an earlier run set aside are gone afterwards,
    // and the build is whole.
    for (const wchar_t* stale : {L"Win32\\DCU\\stale.dcu", L"Win64\\BPL\\stale.bpl", L"Win32.kestrune-deleting-k3Jd9aQz.X1b\\DCU\\old.dcu"}) {
        ASSERT_TRUE(Folders::MakeFolders(base::FolderOf(lib + stale)));
        base::WriteFileBytes(lib + stale, "old");
    }
    ConsoleRun again = RunKestrune(L"compile --ide d12 --win64 --delete-output", kSuite, 300000);
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    EXPECT_EQ(again.outLines, RunLines(L"编译", kCompiled, {L"d12"}));
    Lines left;
    for (const auto& f : fx::ListFiles(lib, true))
        if (f.find(L"stale") != std::wstring::npos) left.push_back(f);
    WIN32_FIND_DATAW data;
    base::UniqueFind aside(::FindFirstFileW((lib + L"*.kestrune-deleting-*").c_str(), &data));
    if (aside) left.push_back(data.cFileName);
    EXPECT_EQ(left, Lines{});
    for (const auto& file : fx::ExpectedGeneratedFiles(kSuite + L"\\", L"RS29", options, true, true))
        EXPECT_TRUE(base::FileExists(file)) << Narrow(file);

    ConsoleRun install = RunKestrune(L"install --ide d12 --win64 --yes", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    EXPECT_EQ(WithBackupsChecked(install.outLines), RunLines(L"安装", kInstalled, {L"d12"}, true));
    const std::wstring win64 = std::wstring(fx::Version(L"d12").baseKey) + L"\\Library\\Win64";
    bool found = false;
    for (const auto& [name, value] : fx::ReadRegStrings(fx::Hive::CurrentUser, win64))
        if (name == L"Search Path") found = value.find(lib + L"Win64\\DCP") != std::wstring::npos;
    EXPECT_TRUE(found) << "Library\\Win64 has no Win64 folders";

    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    EXPECT_TRUE(Unchanged(before, Export(L"d12")));
    EXPECT_FALSE(JobFilesLeft());
}

TEST(CommandLineRun, The64BitIdeCppFilesAndDebugUnitsBuiltInstalledAndGivenBack) {
    // d13 with a 64-bit IDE and C++Builder; d12 with neither.
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29", L"RS37"};
    for (const wchar_t* f : fx::ComponentFolders())
        if (std::wstring(f) != L"ExpressCore Library" && std::wstring(f) != L"ExpressLibrary" &&
            std::wstring(f) != L"ExpressGDI+ Library" && std::wstring(f) != L"XP Theme Manager" &&
            std::wstring(f) != L"ExpressCommon Library")
            options.omit.push_back(f);
    fx::MakeSuiteTree(kSuite, options);
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::FakeIde d13 = fx::RegisterFakeIde(L"d13", {.ide64 = true, .cppBuilder = true});
    PutUserLists(L"d13");
    PutString(std::wstring(fx::Version(L"d13").baseKey) + L"\\C++\\Paths\\Win32", L"IncludePath", L"$(BDSINCLUDE)");
    const auto before12 = Export(L"d12"), before13 = Export(L"d13");
    size_t packages = 0, runtime = 0;
    for (const auto& p : fx::CurrentPackages())
        if (!p.folder.empty() && std::find(options.omit.begin(), options.omit.end(), p.folder) == options.omit.end()) {
            ++packages;
            runtime += !p.Design();
        }
    ASSERT_GT(runtime, 0u);

    // d12 is passed over for the C++ files alone, with the reason; its
    // design-time packages are not built for Win64 (no 64-bit IDE there).
    ConsoleRun compile = RunKestrune(L"compile --ide d12,d13 --win64 --cpp --debug-dcu", kSuite, 300000);
    EXPECT_EQ(compile.exitCode, 0u) << compile.err;
    const std::wstring noCpp = L"Delphi d12的bin目录中没有C++Builder的编译器（bcc32.exe、bcc32c.exe、bcc64.exe），"
                               L"不生成C++Builder文件。";
    EXPECT_NE(std::find(compile.outLines.begin(), compile.outLines.end(), noCpp), compile.outLines.end())
        << compile.out;
    EXPECT_EQ(fx::ReadCompiler64Trace(d12).size(), 2 * runtime);
    EXPECT_EQ(fx::ReadCompiler64Trace(d13).size(), packages + runtime);
    EXPECT_FALSE(base::DirectoryExists(kSuite + L"\\Library\\RS29\\Win32\\HPP"));
    EXPECT_TRUE(base::DirectoryExists(kSuite + L"\\Library\\RS29\\Win64\\DebugDCU"));
    for (const wchar_t* platform : {L"Win32", L"Win64"}) {
        const std::wstring out = kSuite + L"\\Library\\RS37\\" + platform + L"\\";
        EXPECT_TRUE(base::FileExists(out + L"BPL\\dcldxCoreRS37.bpl")) << Narrow(platform);
        EXPECT_TRUE(base::FileExists(out + L"HPP\\dxCore.hpp")) << Narrow(platform);
        EXPECT_TRUE(base::FileExists(out + L"LIB\\dxCoreRS37.lib")) << Narrow(platform);
        EXPECT_TRUE(base::FileExists(out + L"LIB\\dcldxCoreRS37.bpi")) << Narrow(platform);
        EXPECT_TRUE(base::FileExists(out + L"DebugDCU\\dxCore.dcu")) << Narrow(platform);
    }

    // A file of a copy's name that is not ours (another product's): the
    // 64-bit IDE is passed over with its name, and the file outlives the
    // install and the uninstall.
    const std::wstring ide64 = L"C:\\users\\Public\\Documents\\Embarcadero\\Studio\\37.0\\Bpl\\Win64\\";
    {
        const std::string theirs = "another product's package";
        ASSERT_TRUE(Folders::MakeFolders(ide64));
        base::WriteFileBytes(ide64 + L"dxCoreRS37.bpl", theirs);
        // Not done as asked: exit code 1, and the end line names the part.
        ConsoleRun passed = RunKestrune(L"install --ide d13 --win64 --yes", kSuite, 180000);
        EXPECT_EQ(passed.exitCode, 1u) << passed.err;
        ASSERT_FALSE(passed.outLines.empty());
        EXPECT_EQ(passed.outLines.back(), L"安装工作已结束，但以下版本未安装：d13的64位IDE，请查看日志！");
        const std::wstring named = L"Delphi d13的64位IDE的包目录中已有不是本程序安装的同名文件" + ide64 +
                                   L"dxCoreRS37.bpl，不安装到64位IDE。";
        EXPECT_NE(std::find(passed.outLines.begin(), passed.outLines.end(), named), passed.outLines.end())
            << passed.out;
        EXPECT_TRUE(fx::ReadRegStrings(fx::Hive::CurrentUser, std::wstring(fx::Version(L"d13").baseKey) + L"\\Known Packages x64")
                        .empty());
        EXPECT_EQ(fx::ListFiles(ide64), std::vector<std::wstring>{L"dxCoreRS37.bpl"});
        ConsoleRun back = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
        EXPECT_EQ(back.exitCode, 0u) << back.err;
        std::string left;
        EXPECT_TRUE(base::ReadFileBytes(ide64 + L"dxCoreRS37.bpl", left));
        EXPECT_EQ(left, theirs);
        EXPECT_TRUE(Unchanged(before13, Export(L"d13")));
        fx::RemoveTree(L"C:\\users\\Public\\Documents\\Embarcadero\\Studio\\37.0\\Bpl");
    }

    // The dry run names every one of these values, and the copies, and
    // changes nothing.
    ConsoleRun dry = RunKestrune(L"install --ide d13 --win64 --cpp --debug-dcu --dry-run", kSuite, 180000);
    EXPECT_EQ(dry.exitCode, 0u) << dry.err;
    const std::wstring shown = fx::Lower(base::ToWide(dry.out, 936));
    for (const wchar_t* part : {L"\\known packages x64]", L"\\c++\\paths\\win32]", L"\\c++\\paths\\win64]",
                                L"\"includepath_clang32\"", L"\"debug dcu path\"", L"个64位包文件复制到64位ide的包目录"})
        EXPECT_NE(shown.find(part), std::wstring::npos) << Narrow(part) << "\n" << dry.out;
    EXPECT_TRUE(Unchanged(before13, Export(L"d13")));
    EXPECT_FALSE(base::DirectoryExists(ide64));

    // Install: the 64-bit IDE's list names its own copies; the 32-bit IDE's
    // lists and paths hold nothing of Win64; the C++ paths and the debug folders.
    ConsoleRun install = RunKestrune(L"install --ide d13 --win64 --cpp --debug-dcu --yes", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    EXPECT_EQ(WithBackupsChecked(install.outLines), RunLines(L"安装", kInstalled, {L"d13"}, true));
    const std::wstring base = fx::Version(L"d13").baseKey;
    const auto x64 = fx::ReadRegStrings(fx::Hive::CurrentUser, base + L"\\Known Packages x64");
    EXPECT_FALSE(x64.empty());
    for (const auto& [name, description] : x64) {
        EXPECT_EQ(fx::Lower(base::FolderOf(name)), fx::Lower(ide64)) << Narrow(name);
        EXPECT_TRUE(base::FileExists(name)) << Narrow(name);
        EXPECT_FALSE(description.empty());
    }
    EXPECT_TRUE(base::FileExists(ide64 + L"dxCoreRS37.bpl")) << "the runtime package the design-time ones need";
    for (const wchar_t* key : {L"\\Known Packages", L"\\Environment Variables", L"\\Library\\Win32"})
        for (const auto& [name, value] : fx::ReadRegStrings(fx::Hive::CurrentUser, base + key))
            EXPECT_EQ((name + value).find(L"Win64"), std::wstring::npos) << Narrow(name + L" = " + value);
    std::wstring include, debug;
    fx::ReadRegString(fx::Hive::CurrentUser, base + L"\\C++\\Paths\\Win32", L"IncludePath", include);
    fx::ReadRegString(fx::Hive::CurrentUser, base + L"\\Library\\Win64", L"Debug DCU Path", debug);
    EXPECT_EQ(include, L"$(BDSINCLUDE);" + kSuite + L"\\Library\\RS37\\Win32\\HPP");
    EXPECT_EQ(debug, kSuite + L"\\Library\\RS37\\Win64\\DebugDCU");
    // Both IDEs of d13 load what they list, the 64-bit one its own copies.
    ConsoleRun verify = RunKestrune(L"verify --ide d13");
    EXPECT_EQ(verify.exitCode, 0u) << verify.out;
    const std::wstring verified = base::ToWide(verify.out, 936);
    EXPECT_NE(verified.find(L"【加载检查】d13 64位：" + std::to_wstring(x64.size()) + L"个包都能加载"), std::wstring::npos)
        << verify.out;
    EXPECT_NE(verified.find(L"【加载检查】d13："), std::wstring::npos) << verify.out;

    // The output deleted since: what the install registered still goes.
    fx::RemoveTree(kSuite + L"\\Library\\RS37");
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    const auto after13 = Export(L"d13");
    EXPECT_TRUE(Unchanged(before13, after13)) << Narrow(fx::RegistryChanges(before13, after13));
    EXPECT_TRUE(Unchanged(before12, Export(L"d12")));
    EXPECT_TRUE(fx::ListFiles(ide64).empty());
    EXPECT_FALSE(JobFilesLeft());
}

TEST(CommandLineRun, UninstallTakesBackTheWin64FoldersTheInstallNoted) {
    // The user deletes the Win64 output after the install: what the install
    // registered still goes.
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"xe2");
    PutUserLists(L"xe2");
    const std::wstring root = fx::OutputTreeFor(kSuite, L"xe2").root;
    const std::wstring win64 = root.substr(0, root.rfind(L'\\')) + L"\\Win64";
    // The folders the install puts on the Win64 lists, as a Win64 compile leaves them.
    for (const wchar_t* folder : {L"\\BPL", L"\\DCP", L"\\DCU"}) fx::CreateFolders(win64 + folder);
    MarkCompiled(L"xe2");
    const auto before = Export(L"xe2");

    ConsoleRun install = RunKestrune(L"install --ide xe2 --win64 --yes", kSuite, 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.err;
    const std::wstring key = std::wstring(fx::Version(L"xe2").baseKey) + L"\\Library\\Win64";
    bool found = false;
    for (const auto& [name, value] : fx::ReadRegStrings(fx::Hive::CurrentUser, key))
        if (name == L"Search Path") found = value.find(win64) != std::wstring::npos;
    ASSERT_TRUE(found) << "Library\\Win64 has no Win64 folders";

    fx::RemoveTree(win64);
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide xe2 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    const auto after = Export(L"xe2");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
}

TEST(CommandLineRun, ANoteOfAnotherShapeIsToldAndNeverWrittenIntoTheIde) {
    // A note left with OrnDEV as a DWORD: the install says so and notes
    // afresh; the uninstall then gives back the user's text.
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"d7");
    MarkCompiled(L"d7");
    PutString(std::wstring(fx::Version(L"d7").baseKey) + L"\\Environment Variables", L"OrnDEV", L"C:\\kt\\theirs");
    const auto before = Export(L"d7");
    const DWORD one = 1;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Kestrune\\Installed\\d7", L"OrnDEV", REG_DWORD, &one, 4),
              ERROR_SUCCESS);
    ConsoleRun install = RunKestrune(L"install --ide d7", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    const std::wstring out = base::ToWide(install.out, 936);
    EXPECT_NE(out.find(L"Dev的d7版本的安装记录无效（OrnDEV 不是文本（类型 4））"), std::wstring::npos) << install.out;
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d7 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    const auto after = Export(L"d7");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
}

TEST(CommandLineRun, RestoreOfABackupGivesTheKeysBack) {
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"d7");
    MarkCompiled(L"d7");
    fx::PutUserPackage(L"d7", L"C:\\kt\\mine\\MyComponents.bpl");
    const auto before = Export(L"d7");

    // The backup is the one the install made before it changed anything.
    ConsoleRun install = RunKestrune(L"install --ide d7", kSuite, 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.err;
    // The user's package goes after the install: the restore names it.
    ASSERT_TRUE(::DeleteFileW(L"C:\\kt\\mine\\MyComponents.bpl"));
    ASSERT_FALSE(Unchanged(before, Export(L"d7")));
    std::wstring backup;
    for (const auto& line : install.outLines)
        if (backup.empty()) backup = fx::BackupNamed(line);
    ASSERT_TRUE(base::FileExists(backup)) << install.err;

    // Refused: a file that is not a backup, and a running IDE.
    std::wstring other = fx::NewTempFolder(L"bk") + L"other.reg";
    fx::WriteFile936(other, L"Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software]\r\n");
    ConsoleRun notBackup = RunKestrune(L"restore \"" + other + L"\"");
    EXPECT_EQ(notBackup.exitCode, 2u);
    EXPECT_EQ(notBackup.out, "");
    ASSERT_EQ(notBackup.errLines.size(), 1u) << notBackup.err;
    EXPECT_NE(notBackup.errLines[0].find(L"not a Kestrune registry backup"), std::wstring::npos);
    {
        base::UniqueHandle ide(fx::Start(L"\"" + std::wstring(fx::Version(L"d7").installDir) + L"bin\\delphi32.exe\""));
        ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));
        ConsoleRun running = RunKestrune(L"restore \"" + backup + L"\"");
        EXPECT_EQ(running.exitCode, 2u);
        ASSERT_EQ(running.errLines.size(), 1u) << running.err;
        EXPECT_NE(running.errLines[0].find(L"--kill-ide"), std::wstring::npos);
        fx::EndProcesses(L"delphi32.exe");
    }
    EXPECT_FALSE(Unchanged(before, Export(L"d7")));

    // Asked as the other writing verbs ask: without --yes, nothing; a
    // preview lists the keys and changes nothing either.
    const std::wstring question = L"恢复：请您确认是否按备份文件“" + backup + L"”恢复Dev的d7版本的注册表项？现在的设置会先备份。";
    const auto installed = Export(L"d7");
    ConsoleRun unasked = RunKestrune(L"restore \"" + backup + L"\"");
    EXPECT_EQ(unasked.exitCode, 3u);
    EXPECT_EQ(unasked.outLines, (Lines{question, L"→ 取消（未回答：没有 --yes。not answered: no --yes）"}));
    EXPECT_TRUE(Unchanged(installed, Export(L"d7")));
    ConsoleRun preview = RunKestrune(L"restore --dry-run \"" + backup + L"\"");
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    ASSERT_GE(preview.outLines.size(), 3u) << preview.out;
    EXPECT_EQ(preview.outLines.front(), L"预览：按备份文件“" + backup + L"”恢复Dev的d7版本的注册表项，以下各键先删除，再写回备份中的内容：");
    EXPECT_EQ(preview.outLines.back(), L"预览完毕，未作任何更改。");
    const std::wstring known = L"  [HKEY_CURRENT_USER\\" + base::UpperAscii(fx::Version(L"d7").baseKey) + L"\\KNOWN PACKAGES] 备份中有";
    EXPECT_TRUE(std::any_of(preview.outLines.begin(), preview.outLines.end(),
                            [&](const std::wstring& l) { return base::UpperAscii(l).starts_with(base::UpperAscii(known)); }))
        << preview.out;
    EXPECT_TRUE(Unchanged(installed, Export(L"d7")));

    ConsoleRun restore = RunKestrune(L"restore --yes \"" + backup + L"\"");
    EXPECT_EQ(restore.exitCode, 0u) << restore.err;
    // The state it replaces is backed up first; a restored entry whose file
    // is not there is named.
    EXPECT_EQ(WithBackupsChecked(restore.outLines),
              (Lines{question, L"→ 确定（--yes）", fx::BackupLine(L"d7"),
                     L"已按备份文件“" + backup + L"”恢复Dev的d7版本的注册表项。",
                     L"注意：恢复的值 [HKEY_CURRENT_USER\\SOFTWARE\\Borland\\Delphi\\7.0\\Known Packages] "
                     L"“C:\\kt\\mine\\MyComponents.bpl” 指向的文件不存在。note: the restored value names a file that does "
                     L"not exist."}));
    EXPECT_TRUE(Unchanged(before, Export(L"d7")));
}

namespace {

std::wstring ReadBackupText(const std::wstring& file) {
    std::string bytes;
    EXPECT_TRUE(base::ReadFileBytes(file, bytes)) << Narrow(file);
    return bytes.size() < 2 ? L"" : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}
void WriteBackupText(const std::wstring& file, const std::wstring& text) {
    base::WriteFileBytes(file, "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::wstring::npos) << Narrow(from);
    return at == std::wstring::npos ? text : text.replace(at, from.size(), to);
}

// The backup an install of d7 made before it changed anything.
std::wstring InstallD7ForItsBackup() {
    // Leaves d7 installed, so a caller that takes an export afterwards gets the installed state.
    // Returns the file named by the first backup line, or an empty text after recording a failure,
    // so callers need not tell the two apart by other means.
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"d7");
    MarkCompiled(L"d7");
    ConsoleRun install = RunKestrune(L"install --ide d7", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    for (const auto& line : install.outLines)
        if (!fx::BackupNamed(line).empty()) return fx::BackupNamed(line);
    ADD_FAILURE() << "no backup line: " << install.out;
    return L"";
}

// The key whose values Windows starts at logon. One changed backup tries to write here, and the
// scenario checks at its end that the value did not arrive.
const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

TEST(CommandLineRun, RestoreTakesOnlyAWholeBackupOfTheIdesOwnKeys) {
    const std::wstring good = ReadBackupText(InstallD7ForItsBackup());
    ASSERT_FALSE(good.empty());
    PutString(L"Software\\KtCanary", L"mine", L"stays");
    const std::wstring hkcu = L"HKEY_CURRENT_USER\\";
    const std::wstring library = L"[-" + hkcu + fx::Version(L"d7").baseKey + L"\\Library]\r\n";
    const size_t cut = good.find(library);
    ASSERT_NE(cut, std::wstring::npos);
    const std::wstring markers = L"Windows Registry Editor Version 5.00\r\n\r\n; Kestrune registry backup\r\n"
                                 L"; version: d7\r\n";
    const struct {
        const char* what;
        std::wstring text;
        const wchar_t* says;
    } cases[] = {
        {"any key of the user's, and an autostart value",
         markers + L"; key: " + hkcu + L"Software\r\n\r\n[-" + hkcu + L"Software]\r\n\r\n[" + hkcu + kRun +
             L"]\r\n\"Evil\"=\"C:\\\\evil.exe\"\r\n\r\n; end of Kestrune registry backup\r\n",
         L"none of the keys Kestrune backs up for d7"},
        {"another version's keys", Replaced(good, L"; version: d7", L"; version: xe2"),
         L"none of the keys Kestrune backs up for xe2"},
        {"a version Kestrune does not know", Replaced(good, L"; version: d7", L"; version: d99"),
         L"no Delphi version Kestrune knows"},
        {"cut after the removal of Library", good.substr(0, cut + library.size()), L"the file is incomplete"},
        {"the marker lines alone", good.substr(0, good.find(L"\r\n\r\n[-") + 4), L"the file is incomplete"},
    };
    const auto before = Export(L"d7");
    const std::wstring file = fx::NewTempFolder(L"bk") + L"changed.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBackupText(file, c.text);
        ConsoleRun run = RunKestrune(L"restore \"" + file + L"\"");
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.errLines.size(), 1u) << run.err;
        const std::wstring& line = run.errLines[0];
        EXPECT_EQ(line.rfind(L"Kestrune: error K204: 无法恢复“" + file + L"”：", 0), 0u) << Narrow(line);
        EXPECT_NE(line.find(L"。error: cannot restore \"" + file + L"\": "), std::wstring::npos) << Narrow(line);
        EXPECT_NE(line.find(c.says), std::wstring::npos) << Narrow(line);
        // Named once in each language.
        EXPECT_EQ(line.find(file, line.find(file) + 1), line.find(L"\"" + file) + 1) << Narrow(line);
        EXPECT_TRUE(Unchanged(before, Export(L"d7")));
    }
    EXPECT_EQ(fx::ReadRegStrings(fx::Hive::CurrentUser, L"Software\\KtCanary").size(), 1u);
    for (const auto& [name, value] : fx::ReadRegStrings(fx::Hive::CurrentUser, kRun)) EXPECT_NE(name, L"Evil");
}

TEST(CommandLineRun, ARestoreThatAWriteFailsPutsTheKeysBack) {
    const std::wstring backup = InstallD7ForItsBackup();
    const std::wstring hkcu = L"HKEY_CURRENT_USER\\" + std::wstring(fx::Version(L"d7").baseKey);
    // Inside Known Packages, once it is deleted: a key name the registry
    // refuses (longer than 255 characters).
    const std::wstring file = fx::NewTempFolder(L"bk") + L"d7-refused.reg";
    WriteBackupText(file, Replaced(ReadBackupText(backup), L"[-" + hkcu + L"\\Environment Variables]",
                                   L"[" + hkcu + L"\\Known Packages\\" + std::wstring(300, L'k') +
                                       L"]\r\n\"v\"=\"w\"\r\n\r\n[-" + hkcu + L"\\Environment Variables]"));
    const auto installed = Export(L"d7");
    ConsoleRun run = RunKestrune(L"restore --yes \"" + file + L"\"");
    EXPECT_EQ(run.exitCode, 1u);
    Lines lines = WithBackupsChecked(run.outLines);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    lines.erase(lines.begin(), lines.begin() + 2);  // the question and its answer
    EXPECT_EQ(lines[0], fx::BackupLine(L"d7"));
    EXPECT_EQ(lines[1].rfind(L"【恢复错误】：无法写入", 0), 0u) << Narrow(lines[1]);
    EXPECT_NE(lines[1].find(L"已将注册表恢复到恢复前的状态，未作任何更改。"), std::wstring::npos) << Narrow(lines[1]);
    EXPECT_NE(lines[1].find(L"the keys were put back as they were"), std::wstring::npos) << Narrow(lines[1]);
    const auto after = Export(L"d7");
    EXPECT_TRUE(Unchanged(installed, after)) << Narrow(fx::RegistryChanges(installed, after));
}

TEST(CommandLineRun, TheInstallNoteComesBackWithTheKeys) {
    // Install, uninstall, restore the uninstall's backup, uninstall again:
    // the user's own OrnDEV is there at the end.
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"d7");
    MarkCompiled(L"d7");
    PutString(std::wstring(fx::Version(L"d7").baseKey) + L"\\Environment Variables", L"OrnDEV", L"C:\\kt\\theirs");
    const auto before = Export(L"d7");
    ASSERT_EQ(RunKestrune(L"install --ide d7", kSuite, 180000).exitCode, 0u);
    const auto installed = Export(L"d7");
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d7 --yes", kSuite, 180000);
    ASSERT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    ASSERT_TRUE(Unchanged(before, Export(L"d7")));
    std::wstring backup;
    for (const auto& line : uninstall.outLines)
        if (backup.empty()) backup = fx::BackupNamed(line);
    ASSERT_FALSE(backup.empty()) << uninstall.out;

    ConsoleRun restore = RunKestrune(L"restore --yes \"" + backup + L"\"");
    ASSERT_EQ(restore.exitCode, 0u) << restore.err;
    EXPECT_TRUE(Unchanged(installed, Export(L"d7")));
    ConsoleRun again = RunKestrune(L"uninstall --ide d7 --yes", kSuite, 180000);
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    const auto after = Export(L"d7");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
}

TEST(CommandLineRun, RefusalsEndWithExitCode2AndChangeNothing) {
    fx::MakeSuiteTree(kSuite);
    fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    fx::FakeIde xe3 = fx::RegisterFakeIde(L"xe3");
    fx::MarkSuiteInstalled(L"xe3");
    fx::CreateFolders(L"C:\\kt\\empty");
    fx::MakeSuiteTree(L"C:\\kt\\a&b");
    const auto before = Export(L"d7");
    struct Case {
        std::wstring args;
        const wchar_t* says;  // a piece of the output
    };
    const Case cases[] = {
        {L"compile --ide xe2", L"IDE \"xe2\" is not installed (installed: d7, xe3)"},
        {L"compile --ide d7 --suite C:\\kt\\empty", L"is not the suite's folder"},
        {L"install --ide d7 --suite \"C:\\kt\\a&b\"", L"含有批处理无法安全处理的字符"},
        {L"compile --ide xe3", L"系统检测发现Dev的xe3版本已经安装！！"},
        {L"compile --ide d13", L"IDE \"d13\" is not installed (installed: d7, xe3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        ConsoleRun run = RunKestrune(c.args, kSuite, 120000);
        EXPECT_EQ(run.exitCode, 2u);
        std::wstring all = base::ToWide(run.out + run.err, 936);
        EXPECT_NE(all.find(c.says), std::wstring::npos) << Narrow(all);
        // Said once, on standard error, with a refusal's code.
        bool coded = false;
        for (const auto& line : run.errLines) coded = coded || (line.starts_with(L"Kestrune: error K2") && line.find(c.says) != std::wstring::npos);
        if (c.args.find(L"a&b") != std::wstring::npos) {
            EXPECT_TRUE(coded) << run.err;
            EXPECT_EQ(base::ToWide(run.out, 936).find(c.says), std::wstring::npos) << run.out;
        }
    }
    EXPECT_TRUE(fx::ListFiles(kSuite + L"\\Library").empty()) << "nothing compiled";

    // Drive w: showing another folder: the compile would build there.
    fx::RunResult mapped = fx::Run(L"cmd.exe /c subst w: C:\\kt\\empty");
    ASSERT_EQ(mapped.exitCode, 0u) << mapped.output;
    ConsoleRun busyW = RunKestrune(L"compile --ide d7", kSuite, 120000);
    EXPECT_EQ(busyW.exitCode, 2u);
    EXPECT_NE(base::ToWide(busyW.out, 936).find(L"驱动器 W: 已被占用"), std::wstring::npos) << busyW.out;
    fx::Run(L"cmd.exe /c subst w: /d");

    // A running IDE: refused, unless --kill-ide ends it.
    base::UniqueHandle ide(fx::Start(L"\"" + d7.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));
    ConsoleRun running = RunKestrune(L"compile --ide d7", kSuite);
    EXPECT_EQ(running.exitCode, 2u);
    EXPECT_EQ(running.out, "");
    EXPECT_EQ(fx::ReadCompilerTrace(d7).size(), 0u);
    ConsoleRun killed = RunKestrune(L"compile --ide d7 --kill-ide", kSuite, 180000);
    EXPECT_EQ(killed.exitCode, 0u) << killed.err;
    EXPECT_TRUE(fx::FindProcesses(L"delphi32.exe").empty());
    EXPECT_EQ(killed.outLines, RunLines(L"编译", kCompiled, {L"d7"}));
    EXPECT_TRUE(Unchanged(before, Export(L"d7")));
}

// A ticked version that was passed over is named in the run's last line,
// which the log file ends on too, and the exit code is 1.
TEST(CommandLineRun, AVersionPassedOverIsNamedAndExitCode1) {
    fx::MakeSuiteTree(kSuite);
    for (const wchar_t* v : {L"d7", L"xe3"}) fx::RegisterFakeIde(v);
    fx::FakeIdeOptions noCompiler;
    noCompiler.withCompiler = false;
    fx::RegisterFakeIde(L"xe2", noCompiler);
    // d7 as a stopped compile leaves it: its folders and the first package.
    const fx::OutputTree d7 = fx::OutputTreeFor(kSuite, L"d7");
    for (const std::wstring* dir : {&d7.unitDir, &d7.libDir, &d7.bplDir}) fx::CreateFolders(*dir);
    fx::WriteFile936(d7.bplDir + L"\\dclcxLibraryD7.bpl", L"stub");
    const auto d7Before = Export(L"d7");
    const struct {
        const wchar_t* args;
        const wchar_t* says;  // a piece of the output
        const wchar_t* end;
    } cases[] = {
        {L"install --ide d7", L"Dev的d7版本要注册的文件中有", L"安装工作已结束，但以下版本未安装：d7，请查看日志！"},
        {L"install --ide xe3", L"系统检测发现Dev的xe3版本未编译", L"安装工作已结束，但以下版本未安装：xe3，请查看日志！"},
        {L"compile --ide xe2", L"没有命令行编译器", L"编译工作已结束，但以下版本未编译：xe2，请查看日志！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        const std::wstring logFile = fx::NewTempFolder(L"log") + L"run.log";
        ConsoleRun run = RunKestrune(std::wstring(c.args) + L" --log \"" + logFile + L"\"", kSuite, 120000);
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        EXPECT_NE(base::ToWide(run.out, 936).find(c.says), std::wstring::npos) << run.out;
        ASSERT_FALSE(run.outLines.empty());
        EXPECT_EQ(run.outLines.back(), c.end);
        // The --log file ends as standard output does, the kept log's line apart.
        std::string logged;
        ASSERT_TRUE(base::ReadFileBytes(logFile, logged));
        ConsoleRun file;
        SplitRunLines(base::SplitLines(base::ToWide(logged, CP_UTF8)), file);
        ASSERT_FALSE(file.outLines.empty());
        EXPECT_EQ(file.outLines.back(), c.end);
    }
    // The install of a stopped compile wrote nothing.
    EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));

    // Uninstall needs no compiler.
    fx::MarkSuiteInstalled(L"xe2", fx::OutputTreeFor(kSuite, L"xe2").bplDir);
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide xe2 --yes", kSuite, 120000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out;
    EXPECT_EQ(uninstall.outLines.back(), kUninstalled);
    ConsoleRun list = RunKestrune(L"list", kSuite);
    bool listed = false;
    for (const auto& line : list.outLines)
        if (line.rfind(L"xe2\t", 0) == 0) listed = line.find(L"未安装 (not installed)") != std::wstring::npos;
    EXPECT_TRUE(listed) << list.out;
}

TEST(CommandLineRun, CompileErrorIsExitCode1) {
    fx::SuiteOptions options;
    options.omit = {L"ExpressCore Library\\Packages\\dxCoreD7.dpk"};
    fx::MakeSuiteTree(kSuite, options);
    fx::RegisterFakeIde(L"d7");
    ConsoleRun run = RunKestrune(L"compile --ide d7 --stop-on-error", kSuite, 180000);
    EXPECT_EQ(run.exitCode, 1u);
    // The stop comes with the first error line, which follows it.
    // The stop on standard output; the error, in the form build servers
    // read, on standard error (a template's line names its version).
    ASSERT_EQ(run.outLines.size(), 2u) << run.out;
    EXPECT_EQ(run.outLines[1], L"编译中遇到错误按您的设置已自动退出！！！");
    ASSERT_EQ(run.errLines.size(), 1u) << run.err;
    EXPECT_TRUE(run.errLines[0].starts_with(L"Kestrune: error F1026: File not found: ") &&
                run.errLines[0].ends_with(L"dxCoreD7.dpk' [d7]"))
        << Narrow(run.errLines[0]);
    EXPECT_FALSE(JobFilesLeft());
    EXPECT_FALSE(DriveWMapped());
}

TEST(CommandLineRun, AQuestionWithoutYesIsExitCode3AndNothingHappens) {
    fx::MakeSuiteTree(kSuite);
    for (const wchar_t* v : {L"d7", L"xe2"}) fx::RegisterFakeIde(v);
    MarkCompiled(L"xe2");  // d7 is not compiled: the window would ask
    const auto xe2Before = Export(L"xe2");
    ConsoleRun asked = RunKestrune(L"install --ide d7,xe2", kSuite, 120000);
    EXPECT_EQ(asked.exitCode, 3u);
    ASSERT_GE(asked.outLines.size(), 2u) << asked.out;
    EXPECT_EQ(asked.outLines[0].rfind(L"警告：系统检测发现Dev的d7版本未编译", 0), 0u) << Narrow(asked.outLines[0]);
    EXPECT_NE(asked.out.find(base::FromWide(L"请问：是否忽略此版本安装继续安装下一个选择的版本？", 936)), std::string::npos);
    // The answer that changes nothing: no further version.
    EXPECT_EQ(asked.outLines.end()[-2].rfind(L"→ 否（未回答", 0), 0u) << Narrow(asked.outLines.end()[-2]);
    EXPECT_EQ(asked.outLines.back(), L"安装工作已结束，但以下版本未安装：d7、xe2，请查看日志！");
    EXPECT_TRUE(Unchanged(xe2Before, Export(L"xe2")));

    // With --yes the answer is Yes: d7 is passed over, xe2 installed.
    ConsoleRun yes = RunKestrune(L"install --ide d7,xe2 --yes", kSuite, 120000);
    EXPECT_EQ(yes.exitCode, 1u) << yes.err;
    EXPECT_EQ(yes.outLines.back(), L"安装工作已结束，但以下版本未安装：d7，请查看日志！");
    const auto installed = Export(L"xe2");
    EXPECT_FALSE(Unchanged(xe2Before, installed));

    // The uninstall's confirmation unanswered: nothing is uninstalled.
    ConsoleRun confirm = RunKestrune(L"uninstall --ide xe2", kSuite, 120000);
    EXPECT_EQ(confirm.exitCode, 3u);
    EXPECT_EQ(confirm.outLines, (Lines{L"卸载：请您确认是否卸载已安装的Dev控件？", L"→ 取消（未回答：没有 --yes。not answered: no --yes）"}));
    EXPECT_TRUE(Unchanged(installed, Export(L"xe2")));
}

// With --json every run gives one document, refused or not, and its
// "completed" says what the exit code and the end line say.
TEST(CommandLineRun, EveryJsonRunGivesOneDocumentThatSaysHowItEnded) {
    fx::MakeSuiteTree(kSuite);
    for (const wchar_t* v : {L"d7", L"xe2"}) fx::RegisterFakeIde(v);
    MarkCompiled(L"xe2");  // d7 is not compiled: the install asks
    const auto xe2Before = Export(L"xe2");
    const struct {
        const wchar_t* args;
        DWORD exitCode;
        const wchar_t* command;  // empty: null
        const wchar_t* refusal;  // a piece of the refusal's error; null: the run got to its operation
        const wchar_t* d7State;  // d7's state in the operation, when it ran
    } cases[] = {
        {L"install --ide d7 --bogus --json", 2, L"install", L"--bogus", nullptr},
        {L"frobnicate --json", 2, L"", L"frobnicate", nullptr},
        {L"install --ide bogus --json", 2, L"install", L"bogus", nullptr},
        {L"install --ide d7 --suite C:\\kt\\nowhere --json", 2, L"install", L"C:\\kt\\nowhere", nullptr},
        {L"install --ide d7 --json --log C:\\kt\\suite\\ExpressLibrary\\x.inc", 2, L"install", L"x.inc", nullptr},
        {L"install --ide d7,xe2 --json", 3, L"install", nullptr, L"passed over"},
        {L"install --ide d7,xe2 --yes --dry-run --json", 1, L"install", nullptr, L"passed over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        ConsoleRun run = RunKestrune(c.args, kSuite, 120000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const fx::Json doc = JsonOf(run);
        EXPECT_EQ(doc[L"exitCode"].number, (double)c.exitCode);
        if (*c.command)
            EXPECT_EQ(doc[L"command"].text, c.command);
        else
            EXPECT_EQ(doc[L"command"].kind, fx::Json::Null);
        EXPECT_EQ(doc[L"completed"].kind, fx::Json::Bool);
        EXPECT_FALSE(doc[L"completed"].boolean);
        if (c.refusal) {
            // The same shape: what refused it and why, with a stable code.
            EXPECT_EQ(doc[L"refused"][L"code"].text.substr(0, 2), L"K2") << run.out;
            EXPECT_NE(doc[L"refused"][L"reason"].text.find(c.refusal), std::wstring::npos) << run.out;
            ASSERT_EQ(doc[L"errors"].items.size(), 1u) << run.out;
            EXPECT_EQ(doc[L"errors"][0][L"code"].text, doc[L"refused"][L"code"].text);
            EXPECT_TRUE(doc[L"operations"].items.empty()) << run.out;
            EXPECT_EQ(doc[L"log"].kind, fx::Json::Null);
            continue;
        }
        EXPECT_EQ(doc[L"refused"].kind, fx::Json::Null);
        // The log the run wrote.
        EXPECT_TRUE(base::FileExists(doc[L"log"].text)) << run.out;
        const fx::Json& op = doc[L"operations"][0];
        EXPECT_EQ(op[L"completed"].kind, fx::Json::Bool);
        EXPECT_FALSE(op[L"completed"].boolean) << run.out;
        bool listed = false;
        for (const fx::Json& v : op[L"versions"].items) {
            if (v[L"version"].text != L"d7") continue;
            listed = true;
            EXPECT_EQ(v[L"state"].text, c.d7State) << run.out;
            EXPECT_NE(v[L"reason"].text.find(L"未编译"), std::wstring::npos) << run.out;
            EXPECT_TRUE(v[L"changes"].items.empty()) << run.out;
        }
        EXPECT_TRUE(listed) << run.out;
    }
    EXPECT_TRUE(Unchanged(xe2Before, Export(L"xe2")));
}

namespace {

// The test's own process takes the Ctrl+C it sends to its console too.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// A compile that hangs in the compiler, stopped by a console event as a
// user's Ctrl+C or a build runner's Ctrl+Break stops it. Ctrl+C goes to
// every process of the console (Kestrune.com shares ours); Ctrl+Break to
// the process group Kestrune.com leads, as a runner sends it (a process
// group of its own has Ctrl+C switched off, so Ctrl+C cannot go that way).
void StopACompileWith(DWORD event) {
    fx::MakeSuiteTree(kSuite);
    fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    fx::SetCompilerControls(d7.binDir, {.hang = true});

    // A console of our own (the one the rig gives may be a bare terminal).
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    ASSERT_TRUE(::SetConsoleCtrlHandler(KeepRunning, TRUE));
    std::wstring outFile = fx::NewTempFolder(L"out") + L"out.txt";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    base::UniqueFile out(::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(out);
    STARTUPINFOW si{sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out.get();
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + fx::FixtureBinDir() + L"Kestrune.com\" compile --ide d7";
    const bool toGroup = event == CTRL_BREAK_EVENT;
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, toGroup ? CREATE_NEW_PROCESS_GROUP : 0,
                                 nullptr, kSuite.c_str(), &si, &pi));
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"DCC32.exe").empty(); }, 60000));
    ASSERT_TRUE(DriveWMapped());

    if (!::GenerateConsoleCtrlEvent(event, toGroup ? pi.dwProcessId : 0)) {
        DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), 9);
        fx::EndProcesses(L"DCC32.exe");
        fx::Run(L"cmd.exe /c subst w: /d");
        // Wine 8's console server passes on Ctrl+C only (as SIGINT); it
        // answers Ctrl+Break with STATUS_NOT_IMPLEMENTED, which reaches us as
        // ERROR_INVALID_HANDLE. The Ctrl+C scenario covers the stop there.
        if (event == CTRL_BREAK_EVENT && error == ERROR_INVALID_HANDLE)
            GTEST_SKIP() << "no CTRL_BREAK_EVENT can be sent here: GenerateConsoleCtrlEvent fails with error 6 "
                            "(Wine 8's console server implements Ctrl+C only); CtrlCDuringACompile covers the stop";
        FAIL() << "GenerateConsoleCtrlEvent(" << event << ") failed: error " << error;
    }
    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 4u);
    out.reset();
    std::wstring text = fx::ReadFile936(outFile);
    EXPECT_NE(text.find(L"编译工作已被用户确认终止!!"), std::wstring::npos) << Narrow(text);
    EXPECT_TRUE(fx::FindProcesses(L"DCC32.exe").empty());
    EXPECT_FALSE(DriveWMapped());
    EXPECT_FALSE(JobFilesLeft());
}

}  // namespace

TEST(CommandLineRun, CtrlCDuringACompileStopsItWithNothingLeft) { StopACompileWith(CTRL_C_EVENT); }

TEST(CommandLineRun, CtrlBreakDuringACompileStopsItWithNothingLeft) { StopACompileWith(CTRL_BREAK_EVENT); }

TEST(CommandLineRun, AKilledRunLeavesNoCompilerAndTheNextRunSaysWhatWasCutShort) {
    fx::MakeSuiteTree(kSuite);
    fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    fx::SetCompilerControls(d7.binDir, {.hang = true});
    // A compiler of the user's own, which no end of Kestrune's touches.
    const std::wstring usersDcc = fx::NewTempFolder(L"users") + L"DCC32.exe";
    ASSERT_TRUE(::CopyFileW((fx::FixtureBinDir() + L"bds.exe").c_str(), usersDcc.c_str(), FALSE));
    base::UniqueHandle users(fx::Start(L"\"" + usersDcc + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"DCC32.exe").size() == 1; }, 20000));

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + fx::FixtureBinDir() + L"Kestrune.com\" compile --ide d7";
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 kSuite.c_str(), &si, &pi));
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"DCC32.exe").size() == 2; }, 60000));
    ::TerminateProcess(process.get(), 9);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    // Its script and compiler went with it; the user's compiler runs on.
    EXPECT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"DCC32.exe").size() == 1; }, 10000))
        << fx::FindProcesses(L"DCC32.exe").size() << " compilers run";
    EXPECT_EQ(::WaitForSingleObject(users.get(), 0), (DWORD)WAIT_TIMEOUT) << "the user's DCC32.exe was ended";
    ::TerminateProcess(users.get(), 0);
    fx::Run(L"cmd.exe /c subst w: /d");

    // The next run says what was cut short, once.
    fx::SetCompilerControls(d7.binDir, {});
    ConsoleRun next = RunKestrune(L"uninstall --ide d7 --yes", kSuite);
    EXPECT_NE(std::find(next.errLines.begin(), next.errLines.end(),
                        L"警告：上次Kestrune的编译工作（Dev的d7版本）没有正常结束，已被中断。请重新编译。"),
              next.errLines.end())
        << next.err;
    ConsoleRun after = RunKestrune(L"uninstall --ide d7 --yes", kSuite);
    EXPECT_EQ(after.err.find("\xbe\xaf\xb8\xe6"), std::string::npos) << after.err;  // no "警告" any more
}

TEST(CommandLineRun, AFailedPackageIsNamedItsDependentsAreNotBuiltAndTheOthersAre) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::SetCompilerControls(d12.binDir, {.fail = L"dxThemeRS29"});
    // Every package that needs dxTheme, however far down.
    std::set<std::wstring> dependents;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : fx::CurrentPackages())
            for (const auto& n : p.needs)
                if ((n == L"dxTheme" || dependents.count(n + L"RS29")) && dependents.insert(p.base + L"RS29").second)
                    grew = true;
    }
    ASSERT_FALSE(dependents.empty());
    ASSERT_LT(dependents.size(), fx::CurrentPackages().size());

    const std::wstring logFile = fx::NewTempFolder(L"log") + L"build.log";
    ConsoleRun run = RunKestrune(L"compile --ide d12 --log \"" + logFile + L"\"", kSuite, 300000);
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    // The error on standard error, as editors and build servers read one.
    const std::wregex errorForm(LR"(^.+\(\d+\): error [A-Z]?\d+: .*)");
    const std::wstring failed = L"dxThemeRS29.dpk(1): error E2029: Declaration expected but end of file found [d12 Win32 dxThemeRS29]";
    ASSERT_EQ(run.errLines.size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(run.errLines[0], errorForm)) << Narrow(run.errLines[0]);
    EXPECT_TRUE(run.errLines[0].ends_with(failed)) << Narrow(run.errLines[0]);
    size_t errors = 0, notBuilt = 0;
    for (const auto& line : run.outLines) {
        if (line.rfind(L"【编译错误】：", 0) == 0 || line.find(L": error ") != std::wstring::npos) ++errors;
        const size_t end = line.find(L"] 未编译：它需要的dxThemeRS29没有编译成功。");
        if (line.rfind(L"[d12 Win32 ", 0) == 0 && end != std::wstring::npos) {
            ++notBuilt;
            EXPECT_TRUE(dependents.count(line.substr(11, end - 11))) << Narrow(line);
        }
    }
    EXPECT_EQ(errors, 0u) << "no error on standard output";
    EXPECT_EQ(notBuilt, dependents.size());
    // The summary counts the plan's packages.
    ASSERT_FALSE(run.summary.empty()) << run.out;
    const size_t packages = fx::CurrentPackages().size();
    EXPECT_EQ(run.summary[0], L"汇总 d12：有1处错误；步骤 " + std::to_wstring(packages) + L" 个：已编译 " +
                                  std::to_wstring(packages - 1 - dependents.size()) + L"，最新 0，失败 1，未编译 " +
                                  std::to_wstring(dependents.size()) + run.summary[0].substr(run.summary[0].find(L"；用时 ")));
    EXPECT_NE(std::find(run.outLines.begin(), run.outLines.end(), L"Dev 的d12版本编译结束，但有1处错误！！"),
              run.outLines.end());
    // Every package but the failed one and those that need it was built.
    EXPECT_EQ(fx::ReadCompilerTrace(d12).size(), fx::CurrentPackages().size() - dependents.size());
    // What built waits in the staging folder; the output tree takes nothing
    // of a build that failed.
    const std::wstring dcp = kSuite + L"\\Library\\RS29\\Win32\\kestrune-staging\\DCP\\";
    EXPECT_TRUE(base::FileExists(dcp + L"dxCoreRS29.dcp"));
    EXPECT_FALSE(base::FileExists(kSuite + L"\\Library\\RS29\\Win32\\DCP\\dxCoreRS29.dcp"));
    EXPECT_FALSE(base::FileExists(dcp + L"dxThemeRS29.dcp"));
    for (const auto& d : dependents) EXPECT_FALSE(base::FileExists(dcp + d + L".dcp")) << Narrow(d);
    // The log file holds the same lines.
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(logFile, bytes));
    const std::wstring logged = base::ToWide(bytes, CP_UTF8);
    EXPECT_NE(logged.find(failed), std::wstring::npos);
    EXPECT_NE(logged.find(L"未编译：它需要的dxThemeRS29没有编译成功。"), std::wstring::npos);
    EXPECT_FALSE(JobFilesLeft());

    // Both streams in one (2>&1): no line twice, and no count in per cent.
    fx::RunResult merged = fx::Run(L"cmd.exe /c Kestrune compile --ide d12 2>&1", 300000, kSuite);
    std::map<std::wstring, int> seen;
    for (const auto& line : merged.lines) {
        if (line.empty() || line.find_first_not_of(L'=') == std::wstring::npos) continue;
        EXPECT_EQ(++seen[line], 1) << Narrow(line);
        EXPECT_EQ(line.find(L'%'), std::wstring::npos) << Narrow(line);
    }
    EXPECT_GT(seen.size(), 5u) << merged.output;
}

// The output tree changes only with a whole build: a compile with a failed
// package leaves every file of it byte for byte, what built waits staged,
// and the next compile builds only what was not finished, then moves it
// all into place.
TEST(CommandLineRun, AFailedBuildLeavesTheOutputTreeAndTheNextGoesOnFromWhereItGotTo) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    ASSERT_EQ(RunKestrune(L"compile --ide d12", kSuite, 300000).exitCode, 0u);
    const std::wstring tree = kSuite + L"\\Library\\RS29\\Win32";
    const auto before = TreeBytes(tree);
    ASSERT_FALSE(before.empty());

    // New units in two folders; one package of them no longer builds.
    for (const wchar_t* folder : {L"ExpressCore Library", L"XP Theme Manager"})
        base::WriteFileBytes(kSuite + L"\\" + folder + L"\\Sources\\kt_new.pas", "unit kt_new;\r\nend.\r\n");
    fx::SetCompilerControls(d12.binDir, {.fail = L"dxThemeRS29"});
    fx::ClearTraces(d12);
    ConsoleRun failed = RunKestrune(L"compile --ide d12", kSuite, 300000);
    EXPECT_EQ(failed.exitCode, 1u) << failed.out << failed.err;
    EXPECT_TRUE(TreeBytes(tree) == before) << "the output tree changed";
    EXPECT_TRUE(base::FileExists(tree + L"\\kestrune-staging\\DCP\\dxCoreRS29.dcp"));
    EXPECT_NE(std::find(failed.outLines.begin(), failed.outLines.end(),
                        L"Dev的d12版本没有全部编译成功，编译输出目录未作任何更改；已编译的文件留在" + tree +
                            L"\\kestrune-staging中，下次编译从这里继续。"),
              failed.outLines.end())
        << failed.out;
    auto packagesRun = [&] {
        std::set<std::wstring> names;
        for (const auto& t : fx::ReadCompilerTrace(d12)) {
            const size_t dpk = t.commandLine.find(L".dpk");
            const size_t slash = t.commandLine.rfind(L'\\', dpk);
            if (dpk != std::wstring::npos && slash != std::wstring::npos)
                names.insert(t.commandLine.substr(slash + 1, dpk - slash - 1));
        }
        return names;
    };
    EXPECT_TRUE(packagesRun().count(L"dxCoreRS29"));

    // Mended: dxTheme and, where its .dcp changed, what needs it; nothing
    // that the failed run built again.
    std::set<std::wstring> dependents;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : fx::CurrentPackages())
            for (const auto& n : p.needs)
                if ((n == L"dxTheme" || dependents.count(n + L"RS29")) && dependents.insert(p.base + L"RS29").second)
                    grew = true;
    }
    fx::SetCompilerControls(d12.binDir, {});
    fx::ClearTraces(d12);
    ConsoleRun mended = RunKestrune(L"compile --ide d12", kSuite, 300000);
    EXPECT_EQ(mended.exitCode, 0u) << mended.out << mended.err;
    const std::set<std::wstring> run = packagesRun();
    EXPECT_TRUE(run.count(L"dxThemeRS29"));
    for (const auto& name : run)
        EXPECT_TRUE(name == L"dxThemeRS29" || dependents.count(name)) << Narrow(name) << " built again";
    EXPECT_FALSE(base::DirectoryExists(tree + L"\\kestrune-staging"));
    EXPECT_TRUE(base::FileExists(tree + L"\\DCP\\dxThemeRS29.dcp"));
    EXPECT_TRUE(base::FileExists(tree + L"\\DCP\\kt_new.dcu")) << "the new unit's build is in place";
}

// Every verb's --json fits the one schema the README documents: a compile
// of two versions lists both, "log" is the file the run wrote, a dry run
// holds the file copies its text announces, and a 64-bit IDE passed over is
// no version done; verify lists what each IDE would load.
TEST(CommandLineRun, EveryVerbsJsonFitsTheSchema) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29", L"RS37"};
    for (const wchar_t* f : fx::ComponentFolders())
        if (std::wstring(f) != L"ExpressCore Library" && std::wstring(f) != L"ExpressLibrary" &&
            std::wstring(f) != L"ExpressGDI+ Library" && std::wstring(f) != L"XP Theme Manager" &&
            std::wstring(f) != L"ExpressCommon Library")
            options.omit.push_back(f);
    fx::MakeSuiteTree(kSuite, options);
    fx::RegisterFakeIde(L"d12");
    fx::RegisterFakeIde(L"d13", {.ide64 = true});
    auto versionsOf = [](const fx::Json& doc, size_t op = 0) {
        std::map<std::wstring, fx::Json> out;
        for (const fx::Json& v : doc[L"operations"][op][L"versions"].items) out[v[L"version"].text] = v;
        return out;
    };
    auto logged = [](const fx::Json& doc) {
        const std::wstring log = doc[L"log"].text;
        EXPECT_TRUE(!log.empty() && base::FileExists(log)) << Narrow(log);
    };

    ConsoleRun list = RunKestrune(L"list --json", kSuite);
    EXPECT_EQ(JsonOf(list)[L"ides"].items.size(), 2u) << list.out;
    ConsoleRun check = RunKestrune(L"check --json", kSuite);
    EXPECT_EQ(JsonOf(check)[L"check"][L"complete"].kind, fx::Json::Bool) << check.out;

    ConsoleRun compile = RunKestrune(L"compile --ide d12,d13 --win64 --json", kSuite, 300000);
    EXPECT_EQ(compile.exitCode, 0u) << compile.err;
    const fx::Json compiled = JsonOf(compile);
    logged(compiled);
    auto built = versionsOf(compiled);
    ASSERT_EQ(built.size(), 2u) << compile.out;
    for (const wchar_t* v : {L"d12", L"d13"}) {
        EXPECT_EQ(built[v][L"state"].text, L"built") << Narrow(v);
        EXPECT_GT(built[v][L"steps"][L"built"].number, 0) << Narrow(v);
        EXPECT_EQ(built[v][L"steps"][L"failed"].number, 0) << Narrow(v);
    }

    // The dry run: each copy into the 64-bit IDE's package folder, as many as its text says.
    ConsoleRun dry = RunKestrune(L"install --ide d13 --win64 --dry-run --json", kSuite, 120000);
    EXPECT_EQ(dry.exitCode, 0u) << dry.err;
    const fx::Json previewed = JsonOf(dry);
    const fx::Json files = versionsOf(previewed)[L"d13"][L"files"];
    ASSERT_FALSE(files.items.empty()) << dry.out;
    const std::wstring ide64 = L"C:\\users\\Public\\Documents\\Embarcadero\\Studio\\37.0\\Bpl\\Win64\\";
    for (const fx::Json& f : files.items) {
        EXPECT_EQ(f[L"change"].text, L"copy");
        EXPECT_TRUE(base::FileExists(f[L"from"].text)) << Narrow(f[L"from"].text);
        EXPECT_EQ(fx::Lower(base::FolderOf(f[L"to"].text)), fx::Lower(ide64)) << Narrow(f[L"to"].text);
    }
    const std::wstring announced = L"Dev的d13版本将把" + std::to_wstring(files.items.size()) + L"个64位包文件复制到";
    EXPECT_NE(base::ToWide(dry.err, 936).find(announced), std::wstring::npos) << Narrow(announced) << dry.err;

    // A file not ours where a copy goes: the 64-bit IDE is passed over, named.
    ASSERT_TRUE(Folders::MakeFolders(ide64));
    base::WriteFileBytes(ide64 + base::FileNameOf(files[0][L"to"].text), "another product's package");
    ConsoleRun install = RunKestrune(L"install --ide d12,d13 --win64 --yes --json", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 1u) << install.err;
    const fx::Json installed = JsonOf(install);
    logged(installed);
    auto states = versionsOf(installed);
    EXPECT_EQ(states[L"d12"][L"state"].text, L"built");
    EXPECT_EQ(states[L"d13"][L"state"].text, L"passed over");
    ASSERT_EQ(states[L"d13"][L"partsPassedOver"].items.size(), 1u) << install.out;
    EXPECT_EQ(states[L"d13"][L"partsPassedOver"][0][L"part"].text, L"64位IDE");
    EXPECT_FALSE(installed[L"operations"][0][L"completed"].boolean);

    ConsoleRun verify = RunKestrune(L"verify --ide d12 --json", kSuite);
    EXPECT_EQ(verify.exitCode, 0u) << verify.err;
    const fx::Json verified = JsonOf(verify);
    ASSERT_EQ(verified[L"verify"][L"ides"].items.size(), 1u) << verify.out;
    EXPECT_EQ(verified[L"verify"][L"ides"][0][L"ide"].text, L"d12");
    EXPECT_GT(verified[L"verify"][L"ides"][0][L"listed"].number, 0) << verify.out;

    ConsoleRun update = RunKestrune(L"update --ide d12 --dry-run --json", kSuite, 120000);
    EXPECT_EQ(update.exitCode, 0u) << update.err;
    logged(JsonOf(update));
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12,d13 --yes --json", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    EXPECT_EQ(versionsOf(JsonOf(uninstall)).size(), 2u);
    const std::vector<std::wstring> backups = fx::ListFiles(BackupFolder::DefaultFolder());
    ASSERT_FALSE(backups.empty());
    ConsoleRun restore = RunKestrune(L"restore \"" + BackupFolder::DefaultFolder() + backups.front() + L"\" --yes --json", kSuite);
    EXPECT_EQ(restore.exitCode, 0u) << restore.err;
    EXPECT_FALSE(JsonOf(restore)[L"restore"][L"version"].text.empty()) << restore.out;

    // Help and the version are documents too; every option a verb takes is in its help.
    ConsoleRun help = RunKestrune(L"help compile --json");
    EXPECT_EQ(help.exitCode, 0u) << help.err;
    const fx::Json helped = JsonOf(help);
    ASSERT_EQ(helped[L"help"][L"verbs"].items.size(), 1u) << help.out;
    bool jobs = false;
    for (const fx::Json& o : helped[L"help"][L"verbs"][0][L"options"].items) jobs = jobs || o[L"name"].text == L"--jobs";
    EXPECT_TRUE(jobs) << help.out;
    ConsoleRun all = RunKestrune(L"help --json");
    EXPECT_GE(JsonOf(all)[L"help"][L"verbs"].items.size(), 7u);
    ConsoleRun version = RunKestrune(L"--version --json");
    EXPECT_EQ(version.exitCode, 0u);
    const fx::Json about = JsonOf(version);
    EXPECT_EQ(about[L"program"][L"version"].text, KESTRUNE_VERSION_TEXT);
    EXPECT_EQ(about[L"command"].text, L"version");
    ConsoleRun refused = RunKestrune(L"compile --ide d99 --json", kSuite);
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_EQ(JsonOf(refused)[L"refused"][L"code"].text, L"K202");
}
