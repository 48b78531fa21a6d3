// How job output lines are read and what they do to the window.
#include <gtest/gtest.h>

#include "app/MainUnit.h"
#include "jobs/OutputInterpreter.h"
#include "support/RegistryExUnit.h"
#include "toolkit/Application.h"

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

// The handler on a real window. The window needs one IDE to start: the
// test program itself stands in for its executable.
class DosCmdNewLineTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        RegistryEx::SetRegStr(HKEY_CURRENT_USER_, L"Software\\Embarcadero\\BDS\\9.0", L"App", self);
        tk::Application::Initialize();
        Form1 = new TForm1();
        Form1->CreateForm();
    }
    void SetUp() override {
        Form1->Memo1.Clear();
        IsStopWhenError = false;
        IsCompileStopped = IsInstallStopped = IsUnInstallStopped = false;
        Form1->CreateProgressBar();
    }
    void TearDown() override {
        delete JobProgressBar;
        JobProgressBar = nullptr;
    }
    static void Line(const std::wstring& s) { Form1->DosCmdNewLine(&Form1->DosCmd, s, otEntireLine); }
    static std::vector<std::wstring> Log() { return Form1->Memo1.Lines(); }
};

TEST_F(DosCmdNewLineTest, MarkersMoveTheBarForwardOnlyAndNeverReachTheLog) {
    Form1->SetTag(1);
    Line(L"Position:15");
    EXPECT_EQ(JobProgressBar->Position(), 15);
    Line(L"Position:12");
    EXPECT_EQ(JobProgressBar->Position(), 15);
    Line(L"Position:20x");
    EXPECT_EQ(JobProgressBar->Position(), 15);
    Line(L"Position:150");
    EXPECT_EQ(JobProgressBar->Position(), 100);
    Line(L"");
    Line(L"    ");
    Line(L"Compiling cxGrid.pas");
    EXPECT_TRUE(Log().empty());
}

TEST_F(DosCmdNewLineTest, ErrorLinesAreLoggedWithTheOperationsPrefixAndTheRunGoesOn) {
    const std::pair<int, std::wstring> prefixes[] = {{1, L"【编译错误】："}, {2, L"【安装错误】："}, {3, L"【卸载错误】："}};
    for (const auto& [tag, prefix] : prefixes) {
        Form1->Memo1.Clear();
        Form1->SetTag(tag);
        Line(L"  Fatal: F1026 File not found: 'dxCoreRS16.dpk' Position:40 ");
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0], prefix + L"fatal: f1026 file not found: 'dxcorers16.dpk' position:40");
        EXPECT_FALSE(IsCompileStopped || IsInstallStopped || IsUnInstallStopped);
    }
    // Without stop-on-error a marker in an error line still moves the bar.
    EXPECT_EQ(JobProgressBar->Position(), 40);
}

TEST_F(DosCmdNewLineTest, StopOnErrorLogsTheStopMessageFirstAndIgnoresTheMarker) {
    const struct {
        int tag;
        bool* flag;
        const wchar_t* message;
        const wchar_t* prefix;
    } cases[] = {
        {1, &IsCompileStopped, L"编译中遇到错误按您的设置已自动退出！！！", L"【编译错误】："},
        {2, &IsInstallStopped, L"安装中遇到错误按您的设置已自动退出！！！", L"【安装错误】："},
        {3, &IsUnInstallStopped, L"卸载中遇到错误按您的设置已自动退出！！！", L"【卸载错误】："},
    };
    for (const auto& c : cases) {
        Form1->Memo1.Clear();
        Form1->CreateProgressBar();
        Form1->SetTag(c.tag);
        IsStopWhenError = true;
        *c.flag = false;
        Line(L"致命错误 Position:50");
        EXPECT_TRUE(*c.flag);
        auto log = Log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], c.message);
        EXPECT_EQ(log[1], std::wstring(c.prefix) + L"致命错误 position:50");
        EXPECT_EQ(Form1->StatusBar1.PanelText(0), c.message);
        EXPECT_EQ(JobProgressBar->Position(), 0);
    }
}
