// How the command line reports a run: an error line taken apart and written
// as build servers read it, a window's wording made the command line's, and
// the summary counted from the engine's events.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/Text.h"
#include "console/ConsoleEvents.h"
#include "console/ErrorLines.h"
#include "jobs/RunReport.h"
#include "scripts/ScriptGenerator.h"

namespace {

// gtest's trace and failure messages are narrow, so a wide line is turned into UTF-8 first.
std::string Narrow(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

const wchar_t kPrefix[] = L"【编译错误】：";

// ReadErrorLine takes the prefix off and splits the rest into fields; CommandLineForm then builds
// its text from the record alone. The place comes first: file(line) when there is a file, else the
// package, else Kestrune. Whatever is known of version, platform and package follows in brackets,
// so a record with only a version ends in [d7].
TEST(ErrorLines, EachFormReadAndWrittenAsBuildServersReadIt) {
    struct Case {
        std::wstring line;  // after the prefix
        // The version the caller gives for lines that name none. [d12 Win32 cxGridRS29] brings its
        // own, but [dcc32 Error] holds no version, so that line takes xe2 from here.
        std::wstring running;
        std::wstring file;
        // 0 stands for no position in the line. A column is dropped: (7,3) yields 7.
        int lineNumber;
        // A line without a compiler code gets kUncodedError, and its text then stays the whole
        // line.
        std::wstring code, text, version, platform, package;
        std::wstring written;
    };
    const Case cases[] = {
        {L"[d12 Win32 cxGridRS29] C:\\S\\cxGridRS29.dpk(1) Error: E2029 Declaration expected but end of file found", L"",
         L"C:\\S\\cxGridRS29.dpk", 1, L"E2029", L"Declaration expected but end of file found", L"d12", L"Win32", L"cxGridRS29",
         L"C:\\S\\cxGridRS29.dpk(1): error E2029: Declaration expected but end of file found [d12 Win32 cxGridRS29]"},
        {L"C:\\S\\dxCore.pas(12) Fatal: E2202 Required package 'rtl' not found", L"d7", L"C:\\S\\dxCore.pas", 12, L"E2202",
         L"Required package 'rtl' not found", L"d7", L"", L"",
         L"C:\\S\\dxCore.pas(12): error E2202: Required package 'rtl' not found [d7]"},
        {L"[dcc32 Error] dxBar.pas(40): E2003 Undeclared identifier: 'x'", L"xe2", L"dxBar.pas", 40, L"E2003",
         L"Undeclared identifier: 'x'", L"xe2", L"", L"", L"dxBar.pas(40): error E2003: Undeclared identifier: 'x' [xe2]"},
        {L"[d12 Win64 dxCoreRS29 调试版] Fatal: F1026 File not found: 'x.dpk'", L"", L"", 0, L"F1026",
         L"File not found: 'x.dpk'", L"d12", L"Win64", L"dxCoreRS29 调试版",
         L"dxCoreRS29 调试版: error F1026: File not found: 'x.dpk' [d12 Win64 dxCoreRS29 调试版]"},
        {L"C:\\Program Files (x86)\\S\\a.pas(7,3) error: E2003 Undeclared identifier: 'y'", L"d11",
         L"C:\\Program Files (x86)\\S\\a.pas", 7, L"E2003", L"Undeclared identifier: 'y'", L"d11", L"", L"",
         L"C:\\Program Files (x86)\\S\\a.pas(7): error E2003: Undeclared identifier: 'y' [d11]"},
        {L"RegeditEx error: the key cannot be opened", L"d7", L"", 0, kc::kUncodedError,
         L"RegeditEx error: the key cannot be opened", L"d7", L"", L"",
         L"Kestrune: error K300: RegeditEx error: the key cannot be opened [d7]"},
    };
    // The greedy start may run over brackets in a folder name: in C:\Program Files
    // (x86)\S\a.pas(7) only the digits right before the colon count as the position. The word is
    // error for Fatal lines too.
    const std::wregex form(LR"(^.+\(\d+\): error [A-Z]?\d+: .*)");
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        const kc::ErrorRecord r = kc::ReadErrorLine(kPrefix + c.line, kPrefix, c.running);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.line, c.lineNumber);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.platform, c.platform);
        EXPECT_EQ(r.package, c.package);
        EXPECT_EQ(kc::CommandLineForm(r), c.written);
        // Checked both ways: a record without a line number, such as the F1026 and K300 ones, must
        // not look as if it had a position.
        EXPECT_EQ(std::regex_match(kc::CommandLineForm(r), form), c.lineNumber > 0);
    }
}

// Only the quoted button with the words around it is replaced; the rest of the sentence, its
// punctuation included, stays.
TEST(ConsoleWording, AButtonToClickIsTheCommandToRun) {
    EXPECT_EQ(kc::CommandLineWording(L"系统检测发现Dev的d7版本未编译。请点击\"编译\"按钮编译后再试！！"),
              L"系统检测发现Dev的d7版本未编译。请运行\u201cKestrune compile\u201d编译后再试！！");
    EXPECT_EQ(kc::CommandLineWording(L"如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试。"),
              L"如确认是使用本工具安装的，请运行\u201cKestrune uninstall\u201d卸载后再试。");
    // The word for compiling alone is no button, so nothing changes.
    EXPECT_EQ(kc::CommandLineWording(L"Dev 的d7版本已成功编译！！"), L"Dev 的d7版本已成功编译！！");
}

TEST(RunSummary, CountsEachVersionsStepsAndTimesThem) {
    // The summary reads time through this lambda, so setting now moves its clock without waiting.
    ULONGLONG now = 0;
    RunSummary summary([&] { return now; });
    summary.OperationStarted(L"编译");
    // All three versions are announced before any starts; d7 gets no further event and must still
    // have its line at the end.
    for (const wchar_t* v : {L"d12", L"d11", L"d7"}) summary.Ticked(v);
    summary.VersionStarted(L"d12");
    const StepIdentity copies{L"d12", L"Win32", kCopyStepName}, core{L"d12", L"Win32", L"dxCoreRS29"},
        grid{L"d12", L"Win32", L"cxGridRS29"}, theme{L"d12", L"Win32", L"dxThemeRS29"};
    summary.StepEnded(copies, StepResult::Built);
    summary.StepsProgressed({copies, 1, 5, 1, 5});
    summary.StepEnded(core, StepResult::Built);
    summary.StepsProgressed({core, 2, 5, 2, 5});
    summary.StepEnded(theme, StepResult::Failed);
    summary.StepsProgressed({theme, 3, 5, 3, 5});
    summary.StepEnded(grid, StepResult::NotBuilt);
    summary.StepsProgressed({grid, 4, 5, 4, 5});
    now = 65000;  // one step never ran: the run stopped first
    summary.VersionEnded(L"d12", VersionState::DoneWithErrors, 1);
    // The message logged before d11 ends as skipped is kept as its reason, though its summary line
    // only says that it was skipped.
    summary.Logged(L"Delphi d11的bin目录中没有命令行编译器DCC32.exe，此版本无法编译或安装，已跳过！");
    summary.VersionEnded(L"d11", VersionState::Skipped, 0);
    now = 125000;
    summary.OperationEnded();

    ASSERT_EQ(summary.Versions().size(), 3u);
    const VersionSummary& d12 = summary.Versions()[0];
    // Progress spoke of 5 steps; less the copy step, 4 remain.
    EXPECT_EQ(d12.planned, 4u) << "the copies are no package";
    EXPECT_EQ(d12.built, 1u);
    EXPECT_EQ(d12.failed, 1u);
    // One is the grid step, reported as not built; the other is the fifth step, for which no event
    // came: 4 - 1 built - 1 failed = 2.
    EXPECT_EQ(d12.notBuilt, 2u);
    EXPECT_EQ(summary.Versions()[1].reason, L"Delphi d11的bin目录中没有命令行编译器DCC32.exe，此版本无法编译或安装，已跳过！");
    EXPECT_FALSE(summary.Versions()[2].ended);
    // d12 took 65000 ms, hence 1 minute 05; the total runs to OperationEnded at 125000 ms, hence 2
    // minutes 05.
    EXPECT_EQ(summary.Lines(),
              (std::vector<std::wstring>{L"汇总 d12：有1处错误；步骤 4 个：已编译 1，最新 0，失败 1，未编译 2；用时 1分05秒。",
                                         L"汇总 d11：已跳过。", L"汇总 d7：未编译。",
                                         L"汇总：3 个版本，0 个全部完成；已编译 1，最新 0，失败 1，未编译 2；用时 2分05秒。"}));
    // From an hour on the seconds are left out, and the minutes keep two digits.
    EXPECT_EQ(RunSummary::Duration(3 * 3600000 + 120000), L"3小时02分");
    EXPECT_EQ(RunSummary::Duration(400), L"0秒");
}

}  // namespace
