// Kestrune's command line as build scripts use it: typed as "Kestrune" in
// cmd.exe (which finds Kestrune.com first), output captured, the exit code
// tested. Each scenario runs in a fresh prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/console/ConsoleRun.h"
#include "fixtures/lib/Fixtures.h"
#include "base/Text.h"

namespace {

using namespace cl;

TEST(CommandLine, HelpInChineseAndEnglish) {
    ConsoleRun help = RunKestrune(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.err, "");
    std::wstring text = tk::ToWide(help.out, 936);
    // Redirected output is in the console's code page, 936 here: it holds
    // every character of the help.
    EXPECT_EQ(tk::FromWide(text, 936), help.out);
    EXPECT_NE(text.find(L"用法：Kestrune 命令 [选项]"), std::wstring::npos);
    EXPECT_NE(text.find(L"Usage: Kestrune COMMAND [options]"), std::wstring::npos);
    for (const wchar_t* word : {L"list", L"check", L"compile", L"install", L"uninstall", L"restore", L"--ide",
                                L"--suite", L"--stop-on-error", L"--delete-output", L"--win64", L"--log", L"--yes",
                                L"--kill-ide", L"/?"})
        EXPECT_NE(text.find(word), std::wstring::npos) << Narrow(word);
    EXPECT_EQ(text.find(L"\r\n\r\n\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\r\n"), std::wstring::npos) << "CR LF line ends";

    // The other spellings give the same text, whatever else is on the line.
    for (const wchar_t* other : {L"/?", L"-h", L"/H", L"compile --bogus /?"}) {
        ConsoleRun again = RunKestrune(other);
        EXPECT_EQ(again.exitCode, 0u) << Narrow(other);
        EXPECT_EQ(again.out, help.out) << Narrow(other);
    }
}

TEST(CommandLine, BadInputGetsOneLineAndExitCode2) {
    std::wstring work = fx::NewTempFolder(L"work");
    fx::CreateFolders(work + L"suite");
    struct Case {
        std::wstring args;
        const wchar_t* says;  // a piece of the line
    };
    const Case cases[] = {
        {L"", L"no command given"},
        {L"frobnicate", L"unknown command \"frobnicate\""},
        {L"list --fast", L"unknown option \"--fast\""},
        {L"compile --ide", L"option \"--ide\" needs a value"},
        {L"compile --suite --ide d7", L"option \"--suite\" needs a value"},
        {L"install --log", L"option \"--log\" needs a value"},
        {L"compile --ide d7,d8", L"unknown IDE \"d8\""},
        {L"uninstall /ide:XE9", L"unknown IDE \"xe9\""},
        {L"compile", L"\"compile\" needs --ide"},
        {L"compile --ide d7 --suite \"" + work + L"no such suite\"",
         L"the suite folder \"" /* full path follows */},
        {L"check --suite missing", L"the suite folder \""},
        {L"restore", L"restore needs a backup file"},
        {L"restore nothing-here.reg", L"the backup file \""},
        {L"check --suite suite --log \"" + work + L"no folder\\k.log\"", L"cannot write the log file"},
        {L"list --ide d7", L"does not apply to \"list\""},
        {L"list extra", L"unexpected argument \"extra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        ConsoleRun run = RunKestrune(c.args.empty() ? L"--yes" : c.args, work);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.out, "") << "nothing on standard output";
        ASSERT_EQ(run.errLines.size(), 1u) << run.err;
        EXPECT_NE(run.errLines[0].find(c.says), std::wstring::npos) << Narrow(run.errLines[0]);
        EXPECT_EQ(run.errLines[0].rfind(L"错误：", 0), 0u);
    }
    // The missing folder is named in full, as the run resolved it.
    ConsoleRun missing = RunKestrune(L"check --suite missing", work);
    ASSERT_EQ(missing.errLines.size(), 1u);
    EXPECT_NE(fx::Lower(missing.errLines[0]).find(fx::Lower(work + L"missing")), std::wstring::npos);
    fx::RemoveTree(work);
}

TEST(CommandLine, LineThatCode936CannotHoldIsUtf8) {
    // "ő" has no form in code page 936: that one line comes as UTF-8.
    ConsoleRun run = RunKestrune(L"Erd\u0151s");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.err, Narrow(L"错误：未知的命令\u201cErd\u0151s\u201d。error: unknown command \"Erd\u0151s\".\r\n"));
}

TEST(CommandLine, BuildScriptSeesTheExitCode) {
    // cmd.exe waits for the console program and hands its exit code to the
    // script, as on a build machine.
    std::wstring work = fx::NewTempFolder(L"script");
    fx::WriteFile936(work + L"build.bat",
                     L"@echo off\r\n"
                     L"set PATH=" + fx::FixtureBinDir() + L";%PATH%\r\n"
                     L"Kestrune compile --ide d8 2>nul\r\n"
                     L"echo first=%errorlevel%\r\n"
                     L"Kestrune /? >nul\r\n"
                     L"echo second=%errorlevel%\r\n"
                     L"Kestrune compile --ide d8 2>nul\r\n"
                     L"if errorlevel 2 exit /b 7\r\n"
                     L"exit /b 0\r\n");
    fx::RunResult r = fx::Run(L"cmd.exe /c build.bat", 60000, work);
    EXPECT_EQ(r.exitCode, 7u);
    EXPECT_EQ(r.lines, (std::vector<std::wstring>{L"first=2", L"second=0"}));
    fx::RemoveTree(work);
}

TEST(CommandLine, WindowProgramWithArgumentsWritesToItsHandles) {
    // A build runner starts the window-subsystem program with pipes, and a
    // script redirects it: both get the console front end's output and exit
    // code (guifront.exe takes its arguments as Kestrune.exe does).
    fx::RunResult direct = fx::Run(L"\"" + fx::FixtureBinDir() + L"guifront.exe\" compile --ide d8");
    EXPECT_EQ(direct.exitCode, 2u);
    ASSERT_EQ(direct.lines.size(), 1u) << direct.output;
    EXPECT_NE(direct.lines[0].find(L"unknown IDE \"d8\""), std::wstring::npos);

    std::wstring work = fx::NewTempFolder(L"gui");
    fx::WriteFile936(work + L"build.bat",
                     L"@echo off\r\n"
                     L"\"" + fx::FixtureBinDir() + L"guifront.exe\" --help >help.txt\r\n"
                     L"echo help=%errorlevel%\r\n"
                     L"\"" + fx::FixtureBinDir() + L"guifront.exe\" list --kill-ide extra 2>err.txt\r\n"
                     L"echo bad=%errorlevel%\r\n");
    fx::RunResult script = fx::Run(L"cmd.exe /c build.bat", 60000, work);
    EXPECT_EQ(script.lines, (std::vector<std::wstring>{L"help=0", L"bad=2"}));
    EXPECT_NE(fx::ReadFile936(work + L"help.txt").find(L"Usage: Kestrune COMMAND [options]"), std::wstring::npos);
    EXPECT_NE(fx::ReadFile936(work + L"err.txt").find(L"unexpected argument \"extra\""), std::wstring::npos);
    fx::RemoveTree(work);
}

TEST(CommandLine, NoArgumentsOpensTheWindowProgram) {
    // Typing "Kestrune" alone still opens the window: the console program
    // starts Kestrune.exe beside it and returns at once.
    ASSERT_TRUE(fx::FindProcesses(L"Kestrune.exe").empty());
    ConsoleRun run = RunKestrune(L"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"Kestrune.exe").empty(); }, 30000));
    fx::EndProcesses(L"Kestrune.exe");
}

TEST(CommandLine, AnOperationBesideTheWindowIsRefused) {
    // The two would share the job files: the window holds the session.
    fx::MakeSuiteTree(L"C:\\kt\\suite");
    fx::RegisterFakeIde(L"d7");
    tk::UniqueHandle window(fx::Start(L"\"" + fx::FixtureBinDir() + L"Kestrune.exe\"", L"C:\\kt\\suite"));
    ASSERT_TRUE(fx::WaitUntil([] { return ::FindWindowW(L"TForm1", nullptr) != nullptr; }, 30000));
    ConsoleRun run = RunKestrune(L"compile --ide d7", L"C:\\kt\\suite");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.errLines.size(), 1u) << run.err;
    EXPECT_NE(run.errLines[0].find(L"already running"), std::wstring::npos);
    EXPECT_FALSE(tk::DirectoryExists(L"C:\\kt\\suite\\Library\\D7"));
    fx::EndProcesses(L"Kestrune.exe");
}

}  // namespace
