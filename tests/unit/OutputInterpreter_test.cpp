// How job output lines are read and what each one does.
#include <gtest/gtest.h>

#include "jobs/OutputInterpreter.h"
#include "base/Text.h"

TEST(ReadConsoleLine, Table) {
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
        {L"cxErrorHandling.pas(12)", false, true, false, -1, L"cxerrorhandling.pas(12)"},
        {L"ERRORS: 0 Position:30", false, true, true, 30, L"errors: 0 position:30"},
        {L"编译错误", false, true, false, -1, L"编译错误"},
        {L"致命的问题", false, true, false, -1, L"致命的问题"},
        {L"Embarcadero Delphi for Win32 compiler version 23.0", false, false, false, -1,
         L"embarcadero delphi for win32 compiler version 23.0"},
        {L"ÄRGER Error", false, true, false, -1, L"Ärger error"},
        // A command the command processor could not run holds no error word.
        {L"'dcc32' 不是内部或外部命令，也不是可运行的程序", false, true, false, -1,
         L"'dcc32' 不是内部或外部命令，也不是可运行的程序"},
        {L"无法将 \"dcc32\" 识别为内部或外部命令，可运行的程序或批处理文件。", false, true, false, -1,
         L"无法将 \"dcc32\" 识别为内部或外部命令，可运行的程序或批处理文件。"},
        {L"'dcc32' is not recognized as an internal or external command,", false, true, false, -1,
         L"'dcc32' is not recognized as an internal or external command,"},
        {L"外部命令", false, false, false, -1, L"外部命令"},
    };
    for (const auto& c : cases) {
        LineReading r = ReadConsoleLine(c.line);
        EXPECT_EQ(r.blank, c.blank) << c.line;
        EXPECT_EQ(r.isError, c.isError) << c.line;
        EXPECT_EQ(r.hasMarker, c.hasMarker) << c.line;
        EXPECT_EQ(r.marker, c.marker) << c.line;
        if (!c.blank) {
            EXPECT_EQ(r.working, c.working);
        }
    }
}

TEST(InterpretLine, MarkersMoveTheBarForwardOnlyAndNeverReachTheLog) {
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
        LineAction a = InterpretLine(c.line, L"【编译错误】：", false, c.progress);
        EXPECT_EQ(a.progress, c.expected) << tk::FromWide(c.line, CP_UTF8);
        EXPECT_TRUE(a.logLine.empty());
        EXPECT_FALSE(a.stop);
        EXPECT_FALSE(a.error);
    }
}

TEST(InterpretLine, ErrorLinesAreLoggedWithThePrefixAndTheRunGoesOn) {
    for (const wchar_t* prefix : {L"【编译错误】：", L"【安装错误】：", L"【卸载错误】："}) {
        LineAction a = InterpretLine(L"  Fatal: F1026 File not found: 'dxCoreRS16.dpk' Position:40 ", prefix, false, 0);
        EXPECT_EQ(a.logLine, prefix + std::wstring(L"fatal: f1026 file not found: 'dxcorers16.dpk' position:40"));
        EXPECT_TRUE(a.error);
        EXPECT_FALSE(a.stop);
        // Without stop-on-error a marker in an error line still moves the bar.
        EXPECT_EQ(a.progress, 40);
    }
}

TEST(InterpretLine, StopOnErrorStopsLogsTheLineAndIgnoresTheMarker) {
    LineAction a = InterpretLine(L"致命错误 Position:50", L"【安装错误】：", true, 0);
    EXPECT_TRUE(a.stop);
    EXPECT_TRUE(a.error);
    EXPECT_EQ(a.logLine, L"【安装错误】：致命错误 position:50");
    EXPECT_EQ(a.progress, -1);
}
