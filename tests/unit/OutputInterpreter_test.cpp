// How job output lines are read and what each one does.
#include <gtest/gtest.h>

#include "jobs/OutputInterpreter.h"
#include "regeditex/RegeditExCore.h"
#include "base/Text.h"

TEST(ReadConsoleLine, Table) {
    // A marker of -1 alone does not say that the line has none: "Position:" and "Position:12abc"
    // have hasMarker set and no usable number. The working text is the line trimmed and with ASCII
    // letters in lower case, so the "Ä" of "ÄRGER" stays as it is.
    struct Case {
        const wchar_t* line;
        bool blank, isError, hasMarker;
        int marker;
        const wchar_t* working;
    } cases[] = {
        {L"", true, false, false, -1, L""},
        {L"   \t ", true, false, false, -1, L""},
        {L"Position:15", false, false, true, 15, L"position:15"},
        {L"  echo POSITION:150  ", false, false, true, 150, L"echo position:150"},
        {L"Position:12abc", false, false, true, -1, L"position:12abc"},
        {L"Position:", false, false, true, -1, L"position:"},
        {L"Position:-5", false, false, true, -5, L"position:-5"},
        {L"Position:99999999999", false, false, true, -1, L"position:99999999999"},
        {L"Fatal: F1026 File not found: 'x.dpk'", false, true, false, -1, L"fatal: f1026 file not found: 'x.dpk'"},
        {L"Fatal F1026", false, false, false, -1, L"fatal f1026"},
        {L"cxErrorHandling.pas(12)", false, false, false, -1, L"cxerrorhandling.pas(12)"},
        {L"ERRORS: 0 Position:30", false, false, true, 30, L"errors: 0 position:30"},
        {L"Error: E1026 Position:30", false, true, true, 30, L"error: e1026 position:30"},
        {L"编译错误", false, false, false, -1, L"编译错误"},
        {L"致命的问题", false, false, false, -1, L"致命的问题"},
        {L"Embarcadero Delphi for Win32 compiler version 23.0", false, false, false, -1,
         L"embarcadero delphi for win32 compiler version 23.0"},
        {L"ÄRGER Error", false, false, false, -1, L"Ärger error"},
        // A command the command processor could not run holds no error word.
        {L"'dcc32' 不是内部或外部命令，也不是可运行的程序", false, true, false, -1,
         L"'dcc32' 不是内部或外部命令，也不是可运行的程序"},
        {L"无法将 \"dcc32\" 识别为内部或外部命令，可运行的程序或批处理文件。", false, true, false, -1,
         L"无法将 \"dcc32\" 识别为内部或外部命令，可运行的程序或批处理文件。"},
        {L"'dcc32' is not recognized as an internal or external command,", false, true, false, -1,
         L"'dcc32' is not recognized as an internal or external command,"},
        {L"外部命令", false, false, false, -1, L"外部命令"},
    };
    // The marker rows fix how the number is read: it must run to the end of the trimmed line, a
    // minus sign is accepted, and a value too large for an int gives -1 instead of a wrapped
    // number.
    for (const auto& c : cases) {
        LineReading r = ReadConsoleLine(c.line);
        EXPECT_EQ(r.blank, c.blank) << c.line;
        EXPECT_EQ(r.isError, c.isError) << c.line;
        EXPECT_EQ(r.hasMarker, c.hasMarker) << c.line;
        // Compared for lines without a marker too, where -1 is the expected value.
        EXPECT_EQ(r.marker, c.marker) << c.line;
        // For a blank line the working text is left open, since the blank flag already says all
        // there is to know about it.
        if (!c.blank) {
            EXPECT_EQ(r.working, c.working);
        }
    }
}

TEST(InterpretLine, MarkersMoveTheBarForwardOnlyAndNeverReachTheLog) {
    // A progress of -1 has two meanings here: before the call it says that no bar is shown, and in
    // the result it says that the bar stays where it is.
    const struct {
        const wchar_t* line;
        int progress;  // before
        int expected;  // the new position, -1: it stays
    } cases[] = {
        {L"Position:15", 0, 15},  {L"Position:12", 15, -1},  {L"Position:20x", 15, -1},
        {L"Position:150", 15, 100}, {L"Position:40", -1, -1},  // no bar shown
        {L"", 0, -1},             {L"    ", 0, -1},           {L"Compiling cxGrid.pas", 0, -1},
    };
    for (const auto& c : cases) {
        // With the bar at 15, "Position:12" would move it back and "Position:20x" has no readable
        // number, so both give -1. "Position:150" is cut to 100, the end of the bar. With no bar
        // shown, even a good marker such as 40 gives -1.
        LineAction a = InterpretLine(c.line, L"【编译错误】：", false, c.progress);
        EXPECT_EQ(a.progress, c.expected) << base::FromWide(c.line, CP_UTF8);
        // None of these lines is an error, so the log line stays empty although a prefix was
        // passed; the prefix alone must not be logged.
        EXPECT_TRUE(a.logLine.empty());
        EXPECT_FALSE(a.stop);
        EXPECT_FALSE(a.error);
    }
}

TEST(InterpretLine, ErrorLinesAreLoggedWithThePrefixAndTheRunGoesOn) {
    // The prefix comes from the caller and is put before the line unchanged, so the same error
    // reads differently for a compile, an install and an uninstall.
    for (const wchar_t* prefix : {L"【编译错误】：", L"【安装错误】：", L"【卸载错误】："}) {
        // The log line is taken from the original text and not from the lower-case working text.
        // The marker at its end stays in it, because in an error line it is part of the message.
        LineAction a = InterpretLine(L"  Fatal: F1026 File not found: 'dxCoreRS16.dpk' Position:40 ", prefix, false, 0);
        // As the compiler wrote it: its own case, trimmed.
        EXPECT_EQ(a.logLine, prefix + std::wstring(L"Fatal: F1026 File not found: 'dxCoreRS16.dpk' Position:40"));
        EXPECT_TRUE(a.error);
        // The error flag and the stop flag are separate: the caller learns of the error, while the
        // run goes on because the third argument is false.
        EXPECT_FALSE(a.stop);
        // Without stop-on-error a marker in an error line still moves the bar.
        EXPECT_EQ(a.progress, 40);
    }
}

TEST(InterpretLine, StopOnErrorStopsLogsTheLineAndIgnoresTheMarker) {
    // The marker is beyond the bar's 0 and would move it to 50 if the run went on. The full-width
    // colon after the Chinese word for error marks the message just as an ASCII colon does.
    LineAction a = InterpretLine(L"致命错误：找不到文件 Position:50", L"【安装错误】：", true, 0);
    EXPECT_TRUE(a.stop);
    EXPECT_TRUE(a.error);
    EXPECT_EQ(a.logLine, L"【安装错误】：致命错误：找不到文件 Position:50");
    // A run that stops leaves the bar where the error met it.
    EXPECT_EQ(a.progress, -1);
}

// An error is what the compiler or a tool calls one, by the shape of its
// message; a name, a path or a hint that holds the word is none.
TEST(ReadConsoleLine, ErrorsByTheShapeOfTheMessage) {
    // The word alone decides nothing. "Fatal F1026" lacks the colon of a message,
    // "cxErrorHintDemo.pas(12)" has the word inside a name, and a warning that quotes 'use Error:
    // instead' is still a warning because its own kind comes first.
    const struct {
        const wchar_t* line;
        bool isError;
    } cases[] = {
        // The compiler's errors, old and new forms.
        {L"w:\\ExpressGrid\\Sources\\cxGrid.pas(1203) Error: E2003 Undeclared identifier: 'TcxFoo'", true},
        {L"cxGrid.pas(12) Error: Undeclared identifier: 'x'", true},
        {L"C:\\Dev Suite\\ExpressCore Library\\Packages\\dxCoreRS29.dpk(40) Fatal: E2202 Required package 'rtl' not found",
         true},
        {L"Fatal: F1026 File not found: 'w:\\ExpressBars\\Packages\\dxBarRS19.dpk'", true},
        {L"Fatal: Could not compile used unit 'cxClasses.pas'", true},
        {L"Error: E1026 File not found: 'cxGrid.res'", true},
        {L"[dcc32 Error] cxGrid.pas(12): E2003 Undeclared identifier: 'TcxFoo'", true},
        {L"[dcc64 Fatal Error] dxCoreRS29.dpk(40): F2613 Unit 'dxCore' not found.", true},
        {L"cxGrid.pas(12,5): error E2003: Undeclared identifier: 'TcxFoo'", true},
        {L"x.pas(3) 错误：未声明的标识符", true},
        // The registry edit tool's and xcopy's failures.
        {L"RegeditEx error: cannot write value \"Path\" of \"HKEY_CURRENT_USER\\Software\": Access is denied. (code 5)",
         true},
        {L"File creation error - Access is denied.", true},
        {L"文件创建错误 - 拒绝访问。", true},
        // Hints, warnings and the compiler's progress.
        {L"cxGrid.pas(88) Hint: H2077 Value assigned to 'Error' never used", false},
        {L"cxGrid.pas(90) Warning: W1000 Symbol 'EError' is deprecated: 'use Error: instead'", false},
        {L"[dcc32 Hint] cxErrorHintDemo.pas(12): H2164 Variable 'ErrorCount' is declared but never used", false},
        {L"[dcc32 Warning] cxGrid.pas(12): W1000 Symbol 'Error' is deprecated", false},
        {L"w:\\ExpressEditors Library\\Sources\\cxErrorHintDemo.pas(1340)", false},
        {L"Embarcadero Delphi for Win32 compiler version 36.0", false},
        {L"12345 lines, 0.50 seconds, 1024 bytes code, 16 bytes data.", false},
        // Unit, folder and suite names that hold the word.
        {L"cxErrorHintDemo.pas(12)", false},
        {L"C:\\Errors\\Suite\\ExpressBars\\Sources\\dxBar.dfm", false},
        {L"C:\\Error Tests\\Suite\\ExpressBars\\Sources\\cxError.dfm", false},
        {L"D:\\错误\\Suite\\ExpressBars\\Sources\\dxBar.pas(10)", false},
        {L"echo             编译ExpressErrorProvider", false},
        {L"2 File(s) copied", false},
        {L"A subdirectory or file \"w:\\Library\\RS19\\Win32\\DCU\" already exists.", false},
        {L"Fatal F1026", false},
    };
    // Only the error flag is compared here; the markers and the working text are covered by the
    // first table.
    for (const auto& c : cases) EXPECT_EQ(ReadConsoleLine(c.line).isError, c.isError) << base::FromWide(c.line, CP_UTF8);
    // The registry edit tool's own failure line, as it prints it.
    const regeditex::Outcome failed = regeditex::Run({L"-y", L"HKCU\\Software\\KestruneTest", L"v", L"x"});
    // The command has to fail for the next check to mean anything, so the test ends here if it
    // succeeds.
    ASSERT_NE(failed.exitCode, 0);
    // Ties the reader to the text the tool really produces: if the wording of its failure changes
    // to a shape the reader does not know, this fails, while the fixed line in the table would
    // still pass.
    EXPECT_TRUE(ReadConsoleLine(failed.message).isError) << base::FromWide(failed.message, CP_UTF8);
}

// The optional fifth argument is the folder that stands behind the w: drive during a build. Paths
// on w: mean nothing to the user once the drive is gone, so the logged line shows the real folder
// instead.
TEST(InterpretLine, AnErrorOnTheBuildDriveShowsTheSuiteFolder) {
    const struct {
        const wchar_t* line;
        const wchar_t* logged;  // after the prefix
    } cases[] = {
        {L"w:\\ExpressBars\\Sources\\dxBar.pas(12) Error: E2003 Undeclared identifier: 'X'",
         L"C:\\我的 Dev\\ExpressBars\\Sources\\dxBar.pas(12) Error: E2003 Undeclared identifier: 'X'"},
        {L"Fatal: F1026 File not found: 'W:\\ExpressBars\\Packages\\dxBarRS19.dpk'",
         L"Fatal: F1026 File not found: 'C:\\我的 Dev\\ExpressBars\\Packages\\dxBarRS19.dpk'"},
        // Only a path on w:, not a name that ends in w.
        {L"Fatal: F1039 Could not create output file 'C:\\Neww:\\x.dcu'",
         L"Fatal: F1039 Could not create output file 'C:\\Neww:\\x.dcu'"},
    };
    for (const auto& c : cases) {
        // The folder ends in a backslash and takes the place of "w:\" as a whole, so
        // "w:\ExpressBars" becomes "C:\我的 Dev\ExpressBars". The drive letter matches in either
        // case, at the start of the line or after a quote. In "Neww:\" a letter stands before the
        // w, so that text stays.
        LineAction a = InterpretLine(c.line, L"【编译错误】：", false, 0, L"C:\\我的 Dev\\");
        EXPECT_EQ(a.logLine, L"【编译错误】：" + std::wstring(c.logged)) << base::FromWide(c.line, CP_UTF8);
    }
    // A script that maps nothing keeps its w: paths as they are.
    EXPECT_EQ(InterpretLine(L"Fatal: F1026 w:\\x", L"P", false, 0).logLine, L"PFatal: F1026 w:\\x");
}
