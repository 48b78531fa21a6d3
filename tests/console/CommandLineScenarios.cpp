// Kestrune's command line as build scripts use it: typed as "Kestrune" in
// cmd.exe (which finds Kestrune.com first), output captured, the exit code
// tested. Each scenario runs in a fresh prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "KestruneVersion.h"
#include "tests/console/ConsoleRun.h"
#include "fixtures/lib/Fixtures.h"
#include "base/Text.h"

namespace {

using namespace cl;

std::wstring ReadUtf8(const std::wstring& file) {
    std::string bytes;
    EXPECT_TRUE(base::ReadFileBytes(file, bytes)) << Narrow(file);
    return base::ToWide(bytes, CP_UTF8);
}

TEST(CommandLine, HelpInChineseAndEnglish) {
    ConsoleRun help = RunKestrune(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.err, "");
    std::wstring text = base::ToWide(help.out, 936);
    // Redirected output is in the console's code page, 936 here: it holds
    // every character of the help.
    EXPECT_EQ(base::FromWide(text, 936), help.out);
    EXPECT_NE(text.find(L"用法：Kestrune 命令 [选项]"), std::wstring::npos);
    EXPECT_NE(text.find(L"Usage: Kestrune COMMAND [options]"), std::wstring::npos);
    for (const wchar_t* word : {L"list", L"check", L"compile", L"install", L"uninstall", L"restore", L"--ide",
                                L"--suite", L"--stop-on-error", L"--delete-output", L"--win64", L"--cpp", L"--debug-dcu",
                                L"--log", L"--yes", L"--kill-ide", L"--utf8", L"/?"})
        EXPECT_NE(text.find(word), std::wstring::npos) << Narrow(word);
    EXPECT_EQ(text.find(L"\r\n\r\n\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\r\n"), std::wstring::npos) << "CR LF line ends";

    // The other spellings give the same text, whatever else is on the line.
    for (const wchar_t* other : {L"/?", L"-h", L"/H", L"frobnicate --bogus /?"}) {
        ConsoleRun again = RunKestrune(other);
        EXPECT_EQ(again.exitCode, 0u) << Narrow(other);
        EXPECT_EQ(again.out, help.out) << Narrow(other);
    }
}

TEST(CommandLine, VersionAndEachVerbsHelp) {
    // --version: the About box's facts, the version first, on a line a script can read.
    ConsoleRun version = RunKestrune(L"--version");
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.err, "");
    ASSERT_FALSE(version.outLines.empty());
    EXPECT_EQ(version.outLines[0], L"Kestrune " + std::wstring(KESTRUNE_VERSION_TEXT));
    const std::wstring facts = base::ToWide(version.out, 936);
    for (const wchar_t* part : {L"版权所有 ", L"Kestrune 开发组", L"MIT", L"\\Kestrune\\Logs\\", L"\\Kestrune\\Backups\\"})
        EXPECT_NE(facts.find(part), std::wstring::npos) << Narrow(part);

    // "help VERB" and "VERB --help": the verb's options and an example, and
    // no option of another verb.
    struct Case {
        std::wstring verb;
        std::vector<std::wstring> has, hasNot;
    };
    const Case cases[] = {
        {L"compile", {L"--ide", L"--delete-output", L"--win64", L"-q, --quiet", L"-v, --verbose", L"Kestrune compile --ide"}, {}},
        {L"install", {L"--ide", L"--yes", L"Kestrune install --ide"}, {L"--delete-output"}},
        {L"check", {L"--suite", L"Kestrune check --suite"}, {L"--ide", L"--verbose"}},
        {L"restore", {L"BACKUP.reg", L"Kestrune restore"}, {L"--suite", L"--win64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.verb));
        ConsoleRun help = RunKestrune(L"help " + c.verb);
        EXPECT_EQ(help.exitCode, 0u);
        const std::wstring text = base::ToWide(help.out, 936);
        EXPECT_NE(text.find(L"用法：Kestrune " + c.verb), std::wstring::npos) << help.out;
        EXPECT_NE(text.find(L"Usage: Kestrune " + c.verb), std::wstring::npos);
        for (const auto& word : c.has) EXPECT_NE(text.find(word), std::wstring::npos) << Narrow(word);
        for (const auto& word : c.hasNot) EXPECT_EQ(text.find(word + L" "), std::wstring::npos) << Narrow(word);
        ConsoleRun again = RunKestrune(c.verb + L" --help");
        EXPECT_EQ(again.exitCode, 0u);
        EXPECT_EQ(again.out, help.out);
    }
    ConsoleRun unknown = RunKestrune(L"help frobnicate");
    EXPECT_EQ(unknown.exitCode, 2u);
    ASSERT_EQ(unknown.errLines.size(), 1u);
    EXPECT_NE(unknown.errLines[0].find(L"unknown command \"frobnicate\""), std::wstring::npos);
    ConsoleRun both = RunKestrune(L"compile --ide d7 -q -v");
    EXPECT_EQ(both.exitCode, 2u);
    EXPECT_NE(both.err.find("cannot be used together"), std::string::npos) << both.err;
}

TEST(CommandLine, BadInputGetsOneLineAndExitCode2) {
    std::wstring work = fx::NewTempFolder(L"work");
    fx::CreateFolders(work + L"suite");
    fx::WriteFile936(work + L"file.txt", L"not a folder");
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
        {L"list --log \"" + work + L"no folder\\k.log\"", L"cannot write the log file"},
        {L"check --suite file.txt", L"is a file, not a folder"},
        {L"restore suite", L"is a folder, not a file"},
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
        EXPECT_EQ(run.errLines[0].rfind(L"Kestrune: error K2", 0), 0u) << "a refusal's stable code";
        // And it ends with where the help is (for the verb, when there is one).
        const std::wstring verb = c.args.empty() ? L"" : c.args.substr(0, c.args.find(L' '));
        const bool known = verb == L"list" || verb == L"check" || verb == L"compile" || verb == L"install" ||
                           verb == L"uninstall" || verb == L"restore";
        EXPECT_TRUE(run.errLines[0].ends_with(L"See \"Kestrune help" + (known ? L" " + verb : L"") + L"\" for usage."))
            << Narrow(run.errLines[0]);
    }
    // The missing folder is named in full, as the run resolved it.
    ConsoleRun missing = RunKestrune(L"check --suite missing", work);
    ASSERT_EQ(missing.errLines.size(), 1u);
    EXPECT_NE(fx::Lower(missing.errLines[0]).find(fx::Lower(work + L"missing")), std::wstring::npos);
    fx::RemoveTree(work);
}

TEST(CommandLine, RedirectedOutputKeepsOneEncoding) {
    // "ő" has no form in code page 936: named by its code point, the line
    // stays 936 like every other; --utf8 makes the whole stream UTF-8.
    ConsoleRun run = RunKestrune(L"Erd\u0151s");
    EXPECT_EQ(run.exitCode, 2u);
    const std::wstring hint = L" 用法见\u201cKestrune help\u201d。See \"Kestrune help\" for usage.\r\n";
    EXPECT_EQ(run.err, base::FromWide(L"Kestrune: error K201: 未知的命令\u201cErd", 936) + "<U+0151>s" +
                           base::FromWide(L"\u201d。error: unknown command \"Erd", 936) + "<U+0151>s\"." +
                           base::FromWide(hint, 936));
    ConsoleRun utf8 = RunKestrune(L"Erd\u0151s --utf8");
    EXPECT_EQ(utf8.exitCode, 2u);
    EXPECT_EQ(utf8.err, Narrow(L"Kestrune: error K201: 未知的命令\u201cErd\u0151s\u201d。error: unknown command \"Erd\u0151s\"." + hint));
    ConsoleRun help = RunKestrune(L"--help --utf8");
    EXPECT_EQ(help.out, Narrow(base::ToWide(RunKestrune(L"--help").out, 936)));
}

TEST(CommandLine, TheLogIsWrittenOnlyWhereItIsSafe) {
    const std::wstring suite = L"C:\\kt\\S";
    fx::MakeSuiteTree(suite);
    fx::RegisterFakeIde(L"xe2");
    const std::wstring inc = suite + L"\\cxVer.inc", old = L"C:\\kt\\old.log";
    std::string incBytes;
    ASSERT_TRUE(base::ReadFileBytes(inc, incBytes));
    fx::WriteFile936(old, L"the user's own file");
    fx::CreateFolders(L"C:\\kt\\empty");
    const std::wstring backup = L"C:\\kt\\b.reg";
    fx::WriteFile936(backup, L"kept");
    // Refused before the log is opened: the file stays as it was.
    struct Case {
        std::wstring args;
        std::wstring file;  // what --log names
        const wchar_t* says;
    };
    const Case cases[] = {
        {L"check --suite " + suite, inc, L"lies inside the suite folder"},
        {L"compile --ide xe2", inc, L"lies inside the suite folder"},  // the current folder is the suite
        {L"check --suite " + suite, suite + L"\\ExpressCore Library\\Sources\\k.log", L"lies inside the suite folder"},
        {L"compile --ide xe2 --suite C:\\kt\\empty", old, L"is not the suite's folder"},
        {L"update --ide xe2 --suite C:\\kt\\empty", old, L"is not the suite's folder"},
        {L"compile --ide xe9", old, L"unknown IDE"},
        {L"restore " + backup, backup, L"is the backup file to restore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.args + L" --log " + c.file));
        std::string before;
        base::ReadFileBytes(c.file, before);
        ConsoleRun run = RunKestrune(c.args + L" --log \"" + c.file + L"\"", suite);
        EXPECT_EQ(run.exitCode, 2u);
        ASSERT_EQ(run.errLines.size(), 1u) << run.err;
        EXPECT_NE(run.errLines[0].find(c.says), std::wstring::npos) << Narrow(run.errLines[0]);
        std::string after;
        base::ReadFileBytes(c.file, after);
        EXPECT_EQ(after, before);
    }
    EXPECT_FALSE(base::FileExists(suite + L"\\ExpressCore Library\\Sources\\k.log"));
    std::string incNow;
    ASSERT_TRUE(base::ReadFileBytes(inc, incNow));
    EXPECT_EQ(incNow, incBytes);

    // Refused once the log is known to be safe: the log says why, after
    // what it held.
    ConsoleRun notInstalled = RunKestrune(L"compile --ide d7 --log " + old, suite);
    EXPECT_EQ(notInstalled.exitCode, 2u);
    EXPECT_EQ(ReadUtf8(old), L"the user's own file\r\n" + base::ToWide(notInstalled.err, 936));
    EXPECT_NE(ReadUtf8(old).find(L"IDE \"d7\" is not installed"), std::wstring::npos);
    // A log of its own in the suite folder itself is the user's choice.
    ConsoleRun check = RunKestrune(L"check --log build.log", suite);
    EXPECT_EQ(check.exitCode, 0u) << check.err;
    EXPECT_EQ(ReadUtf8(suite + L"\\build.log"), base::ToWide(check.out, 936));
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
    // The two would share the job files: the window holds the session. The
    // check writes the include file into every Sources folder.
    fx::SuiteOptions options;
    options.inc = fx::IncPlace::Root;
    fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    const fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    base::UniqueHandle window(fx::Start(L"\"" + fx::FixtureBinDir() + L"Kestrune.exe\"", L"C:\\kt\\suite"));
    ASSERT_TRUE(fx::WaitUntil([] { return ::FindWindowW(L"KestruneWindow", nullptr) != nullptr; }, 30000));
    for (const wchar_t* args : {L"compile --ide d7", L"check"}) {
        SCOPED_TRACE(Narrow(args));
        ConsoleRun run = RunKestrune(args, L"C:\\kt\\suite");
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.errLines.size(), 1u) << run.err;
        EXPECT_NE(run.errLines[0].find(L"already running"), std::wstring::npos);
    }
    EXPECT_FALSE(base::DirectoryExists(L"C:\\kt\\suite\\Library\\D7"));
    EXPECT_FALSE(base::FileExists(L"C:\\kt\\suite\\ExpressCore Library\\Sources\\cxVer.inc"));
    // A dry run writes nothing: beside the window and a running IDE it
    // shows what an install would change, and ends no IDE.
    base::UniqueHandle ide(fx::Start(L"\"" + d7.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"delphi32.exe").empty(); }, 30000));
    fx::MakeCompiledOutput(L"C:\\kt\\suite", L"d7");
    ConsoleRun dry = RunKestrune(L"install --ide d7 --dry-run", L"C:\\kt\\suite");
    EXPECT_EQ(dry.exitCode, 0u) << dry.err;
    EXPECT_EQ(dry.err, "");
    EXPECT_NE(base::ToWide(dry.out, 936).find(L"预览完毕，未作任何更改。"), std::wstring::npos) << dry.out;
    EXPECT_EQ(::WaitForSingleObject(ide.get(), 0), (DWORD)WAIT_TIMEOUT) << "the IDE was ended";
    ::TerminateProcess(ide.get(), 0);
    fx::EndProcesses(L"Kestrune.exe");
}

}  // namespace
