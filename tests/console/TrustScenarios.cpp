// What the command line must not do to what is not its own, and what it
// must not claim: the running IDEs it ends, a suite folder a script would
// read otherwise, a log file a refused run meets, an old output tree that
// stays. Every scenario that builds also checks that a program and files
// that are not Kestrune's are left as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/lib/Bystanders.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/Json.h"
#include "files/Folders.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;

const std::wstring kSuite = L"C:\\kt\\suite";

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
std::wstring All(const ConsoleRun& run) { return base::ToWide(run.out + run.err, 936); }

// The warnings and errors of a run (its progress goes to standard error too).
Lines Said(const ConsoleRun& run) {
    Lines said;
    for (const auto& line : run.errLines)
        if (line.starts_with(L"警告：") || line.starts_with(L"错误：")) said.push_back(line);
    return said;
}

bool StillRuns(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// A batch file run by cmd.exe, for arguments cmd.exe would expand when typed.
fx::RunResult RunScript(const std::wstring& lines, DWORD timeoutMs = 180000) {
    const std::wstring work = fx::NewTempFolder(L"script");
    fx::WriteFile936(work + L"run.bat", L"@echo off\r\nset PATH=" + fx::FixtureBinDir() + L";%PATH%\r\n" + lines +
                                            L"\r\nexit /b %errorlevel%\r\n");
    fx::RunResult r = fx::Run(L"cmd.exe /c run.bat", timeoutMs, work);
    fx::RemoveTree(work);
    return r;
}

}  // namespace

TEST(CommandLineGuard, KillIdeEndsOnlyTheIdesOfTheRunAndNamesEach) {
    fx::MakeSuiteTree(kSuite);
    const fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    const fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::Bystanders bystanders({kSuite});  // C:\Foreign\bds.exe among them
    base::UniqueHandle ide12(fx::Start(L"\"" + d12.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"bds.exe").size() == 2; }, 30000));

    // Another version's IDE and a program of an IDE's name elsewhere are
    // none of a d7 compile's business.
    ConsoleRun others = RunKestrune(L"compile --ide d7", kSuite, 180000);
    EXPECT_EQ(others.exitCode, 0u) << others.err;
    EXPECT_EQ(Said(others), Lines{});

    // d7's own IDE holds the run up; --kill-ide ends it, and only it, by name.
    base::UniqueHandle ide7(fx::Start(L"\"" + d7.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));
    ConsoleRun held = RunKestrune(L"compile --ide d7", kSuite);
    EXPECT_EQ(held.exitCode, 2u);
    EXPECT_TRUE(Has(All(held), L"Delphi d7（" + d7.ideExe + L"）")) << held.err;
    EXPECT_TRUE(StillRuns(ide7.get()));

    ConsoleRun killed = RunKestrune(L"compile --ide d7 --kill-ide", kSuite, 180000);
    EXPECT_EQ(killed.exitCode, 0u) << killed.err;
    const Lines said = Said(killed);
    ASSERT_EQ(said.size(), 1u) << killed.err;
    EXPECT_TRUE(said[0].starts_with(L"警告：已结束正在运行的Delphi d7（" + d7.ideExe + L"，进程 ")) << killed.err;
    EXPECT_TRUE(Has(said[0], L"warning: ended the running Delphi IDE d7 (" + d7.ideExe)) << killed.err;
    EXPECT_EQ(::WaitForSingleObject(ide7.get(), 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(StillRuns(ide12.get()));
    EXPECT_EQ(bystanders.Check(), L"");
    ::TerminateProcess(ide12.get(), 0);
}

TEST(CommandLineRun, APercentInTheSuiteFolderIsRefusedWhereAScriptWouldExpandIt) {
    // Typed, cmd.exe would expand it itself: the folder is named in a script.
    const std::wstring folder = L"C:\\kt\\a%PATH%b";
    fx::MakeSuiteTree(folder);
    fx::RegisterFakeIde(L"d7");
    fx::Bystanders bystanders({folder});
    const auto before = Export(L"d7");
    const std::wstring suiteArg = L" --suite \"C:\\kt\\a%%PATH%%b\"";

    // The install script keeps the folder in a variable: refused before
    // anything is written.
    fx::MakeCompiledOutput(folder, L"d7");
    for (const wchar_t* verb : {L"install --ide d7 --yes", L"uninstall --ide d7 --yes", L"install --ide d7 --dry-run"}) {
        SCOPED_TRACE(Narrow(verb));
        fx::RunResult r = RunScript(L"Kestrune " + std::wstring(verb) + suiteArg);
        EXPECT_EQ(r.exitCode, 2u) << r.output;
        EXPECT_TRUE(Has(r.text, L"Dev的安装目录中含有百分号（%）")) << r.output;
        EXPECT_TRUE(Unchanged(before, Export(L"d7")));
    }

    // The compile script hands it to its commands as it is: built there.
    fx::RemoveTree(folder + L"\\Library");
    fx::RunResult compile = RunScript(L"Kestrune compile --ide d7" + suiteArg);
    EXPECT_EQ(compile.exitCode, 0u) << compile.output;
    for (const auto& file : fx::ExpectedCompileFiles(folder, L"d7")) EXPECT_TRUE(base::FileExists(file)) << Narrow(file);
    EXPECT_FALSE(base::DirectoryExists(L"C:\\kt\\aC:"));
    EXPECT_EQ(bystanders.Check(), L"");
}

TEST(CommandLineLog, ARefusedRunAddsItsLinesAndKeepsWhatTheFileHeld) {
    fx::MakeSuiteTree(kSuite);
    const fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    const std::wstring log = fx::NewTempFolder(L"log") + L"build.log";
    const std::string earlier = "the last good build\r\n";
    base::WriteFileBytes(log, earlier);
    auto read = [&] {
        std::string bytes;
        EXPECT_TRUE(base::ReadFileBytes(log, bytes));
        return bytes;
    };
    const std::wstring logArg = L" --log \"" + log + L"\"";

    // Refused at each of its checks: what the file held stays, the reason follows.
    struct Case {
        std::wstring args;
        const wchar_t* says;
    };
    base::UniqueHandle ide(fx::Start(L"\"" + d7.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));
    const Case cases[] = {
        {L"compile --ide xe2", L"IDE \"xe2\" is not installed"},
        {L"compile --ide d7", L"--kill-ide"},
    };
    std::string expected = earlier;
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        ConsoleRun run = RunKestrune(c.args + logArg, kSuite);
        EXPECT_EQ(run.exitCode, 2u);
        const std::string now = read();
        ASSERT_TRUE(now.starts_with(expected)) << now;
        EXPECT_TRUE(Has(base::ToWide(now.substr(expected.size()), CP_UTF8), c.says)) << now;
        expected = now;
    }
    ::TerminateProcess(ide.get(), 0);
    ASSERT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));

    // A run that goes ahead writes the file anew, as ever.
    fx::Bystanders bystanders({kSuite});
    ConsoleRun compile = RunKestrune(L"compile --ide d7" + logArg, kSuite, 180000);
    EXPECT_EQ(compile.exitCode, 0u) << compile.err;
    EXPECT_EQ(read(), base::FromWide(base::ToWide(compile.out, 936), CP_UTF8));
    EXPECT_EQ(bystanders.Check(), L"");
}

TEST(CommandLineRun, AnOldOutputTreeThatStaysIsNamedForEveryVersion) {
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    fx::RegisterFakeIde(L"d7");
    fx::RegisterFakeIde(L"d12");
    fx::Bystanders bystanders;
    struct Case {
        const wchar_t* version;
        std::wstring held;  // a file of the old tree another program holds open
        DWORD exitCode;     // d7 deletes in place first; d12 sets the tree aside and builds
    };
    const Case cases[] = {
        {L"d7", kSuite + L"\\Library\\D7\\BPL\\held.bpl", 2},
        {L"d12", kSuite + L"\\Library\\RS29\\Win32\\BPL\\held.bpl", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.version));
        ASSERT_TRUE(Folders::MakeFolders(base::FolderOf(c.held)));
        base::WriteFileBytes(c.held, "old");
        base::UniqueFile open(::CreateFileW(c.held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(open);
        ConsoleRun run = RunKestrune(L"compile --delete-output --ide " + std::wstring(c.version), kSuite, 300000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // Named where it now lies, in the same words for both (d12's as an
        // error line, on standard error with its version).
        Lines said;
        for (const Lines* lines : {&run.outLines, &run.errLines})
            for (const auto& line : *lines)
                if (Has(line, L"删除目录")) said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << run.out << run.err;
        const size_t end = said[0].rfind(L"失败!！");
        ASSERT_NE(end, std::wstring::npos) << Narrow(said[0]);
        const size_t at = said[0].find(L"删除目录") + 4;
        const std::wstring stayed = said[0].substr(at, end - at);
        EXPECT_TRUE(base::FileExists(stayed + L"\\BPL\\held.bpl")) << Narrow(stayed);
    }
    EXPECT_EQ(bystanders.Check(), L"");
}

TEST(CommandLineUpdate, ADryRunShowsEachPartUnderItsHeaderInOneLog) {
    fx::MakeSuiteTree(kSuite);
    const fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    fx::MakeCompiledOutput(kSuite, L"d7");
    ConsoleRun install = RunKestrune(L"install --ide d7 --yes", kSuite, 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.err;
    fx::ClearTraces(d7);
    const auto installed = Export(L"d7");
    fx::Bystanders bystanders({kSuite});

    ConsoleRun preview = RunKestrune(L"update --ide d7 --dry-run", kSuite, 180000);
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    ASSERT_GE(preview.head.size(), 2u) << preview.out;
    EXPECT_TRUE(preview.head[1].starts_with(L"操作：更新（开始于 ")) << Narrow(preview.head[1]);
    // Each part under its header, in the order the update runs them: the
    // build first, then the uninstall and the install.
    const Lines parts = {L"操作：编译（更新的第1部分）", L"操作：卸载（更新的第2部分）",
                         L"操作：安装（更新的第3部分；所列为整个更新完成后与现在相比的修改）"};
    std::vector<size_t> at;
    for (const auto& part : parts)
        at.push_back(std::find(preview.outLines.begin(), preview.outLines.end(), part) - preview.outLines.begin());
    EXPECT_TRUE(at[0] < at[1] && at[1] < at[2] && at[2] < preview.outLines.size()) << preview.out;
    auto partHas = [&](size_t part, const std::wstring& text) {
        const size_t end = part + 1 < at.size() ? at[part + 1] : preview.outLines.size();
        for (size_t i = at[part]; i < end && i < preview.outLines.size(); ++i)
            if (Has(preview.outLines[i], text)) return true;
        return false;
    };
    EXPECT_TRUE(partHas(0, L"Dev的d7版本将用编译脚本编译全部控件包")) << preview.out;
    EXPECT_TRUE(partHas(1, L"Dev的d7版本将修改注册表中")) << preview.out;
    // The same source again: the update leaves the keys as they are.
    EXPECT_TRUE(partHas(2, L"Dev的d7版本：注册表无需修改。")) << preview.out;
    // One log, named after the update; nothing built, nothing changed.
    EXPECT_TRUE(preview.logFileLine.ends_with(L"-更新.log")) << Narrow(preview.logFileLine);
    EXPECT_TRUE(fx::ReadCompilerTrace(d7).empty());
    EXPECT_TRUE(Unchanged(installed, Export(L"d7")));

    // As a document: the three parts, each previewed.
    ConsoleRun json = RunKestrune(L"update --ide d7 --dry-run --json", kSuite, 180000);
    EXPECT_EQ(json.exitCode, 0u) << json.err;
    fx::Json doc;
    std::string error;
    ASSERT_TRUE(fx::ParseJson(json.out, doc, error)) << error << "\n" << json.out;
    const fx::Json& operations = doc[L"operations"];
    ASSERT_EQ(operations.items.size(), 3u) << json.out;
    EXPECT_TRUE(fx::ReadCompilerTrace(d7).empty());
    EXPECT_TRUE(Unchanged(installed, Export(L"d7")));
    EXPECT_EQ(bystanders.Check(), L"");
}

TEST(CommandLineUpdate, TheCompilesPreviewOfAVersionWithGeneratedStepsCountsItsPackages) {
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    const fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::MakeCompiledOutput(kSuite, L"d12");  // what the install's part checks
    ConsoleRun preview = RunKestrune(L"update --ide d12 --dry-run", kSuite, 180000);
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    const auto line = std::find_if(preview.outLines.begin(), preview.outLines.end(),
                                   [](const std::wstring& l) { return l.starts_with(L"Dev的d12版本将编译"); });
    ASSERT_NE(line, preview.outLines.end()) << preview.out;
    EXPECT_TRUE(line->starts_with(L"Dev的d12版本将编译Win32的") && line->ends_with(L"个控件包。")) << Narrow(*line);
    EXPECT_FALSE(Has(*line, L"编译脚本")) << Narrow(*line);
    EXPECT_TRUE(fx::ReadCompilerTrace(d12).empty());
}

namespace {

// Fills the drive to its last byte; the file stays for the test's life.
void FillDrive(const std::wstring& root) {
    base::UniqueFile f(::CreateFileW((root + L"filler.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f);
    for (size_t size : {size_t(65536), size_t(512), size_t(1)}) {
        const std::string chunk(size, 'x');
        DWORD n = 0;
        while (::WriteFile(f.get(), chunk.data(), (DWORD)chunk.size(), &n, nullptr) && n == chunk.size()) {
        }
    }
}

}  // namespace

TEST(CommandLineFullDisk, LogsBackupsAndTheLogFileGiveTheReasonAndClaimNothing) {
    // The rig's drive of 1 MB (tests/wine/wine-run).
    if (::GetFileAttributesW(L"Q:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no small drive Q: on this machine";
    fx::MakeSuiteTree(kSuite);
    fx::RegisterFakeIde(L"d7");
    fx::MakeCompiledOutput(kSuite, L"d7");
    fx::Bystanders bystanders({kSuite});
    const auto before = Export(L"d7");
    const std::wstring logs = L"Q:\\local\\Kestrune\\Logs", backups = L"Q:\\local\\Kestrune\\Backups";
    fx::CreateFolders(logs);
    fx::CreateFolders(backups);
    FillDrive(L"Q:\\");
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", L"Q:\\local"));
    const std::wstring full = base::SystemErrorText(ERROR_DISK_FULL);

    // The run's log in the Logs folder and its --log copy: neither is said
    // to hold what it does not, and each says why.
    ConsoleRun compile = RunKestrune(L"compile --ide d7 --log Q:\\build.log", kSuite, 180000);
    EXPECT_EQ(compile.exitCode, 1u) << compile.err;
    EXPECT_TRUE(compile.logFileLine.starts_with(L"本次输出信息未能保存到日志文件（无法写入" + logs)) << Narrow(compile.logFileLine);
    EXPECT_TRUE(Has(compile.logFileLine, full)) << Narrow(compile.logFileLine);
    EXPECT_EQ(fx::ListFiles(logs), Lines{}) << "no empty log is left to be named";
    EXPECT_TRUE(std::any_of(compile.errLines.begin(), compile.errLines.end(), [&](const std::wstring& l) {
        return l.starts_with(L"错误：无法写入日志文件“Q:\\build.log”：" + full);
    })) << compile.err;

    // A backup the disk cannot hold: the install refused with the reason,
    // nothing written into the IDE, no part of a backup left.
    ConsoleRun install = RunKestrune(L"install --ide d7 --yes", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 2u) << install.out;
    const std::wstring said = All(install);
    EXPECT_TRUE(Has(said, L"备份Dev的d7版本的注册表设置失败（")) << Narrow(said);
    EXPECT_TRUE(Has(said, full)) << Narrow(said);
    EXPECT_FALSE(Has(said, base::SystemErrorText(ERROR_SUCCESS))) << Narrow(said);
    EXPECT_EQ(fx::ListFiles(backups), Lines{});
    EXPECT_TRUE(Unchanged(before, Export(L"d7")));
    EXPECT_EQ(bystanders.Check(), L"");
}
