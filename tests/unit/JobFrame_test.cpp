// The operation frame and the script job on a real window, with a profile
// and a template of the tests' own (rc_TestJob).
#include <gtest/gtest.h>

#include <chrono>

#include "app/MainUnit.h"
#include "jobs/OperationProfile.h"
#include "support/DirectoryExUnit.h"
#include "support/RegistryExUnit.h"
#include "support/uCommon.h"
#include "toolkit/Application.h"
#include "toolkit/Text.h"

namespace {

std::wstring SelfDir() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return tk::ExtractFilePath(self);
}

std::wstring g_command = L"rem";  // what the template runs in its middle
std::wstring g_ranMarker;         // the file the template writes when it runs

PreCheck PrepareTest(TForm1&, int, const std::wstring& v, ReplaceList& placeholders, ReplaceList&) {
    std::wstring suite = DevPath;
    DirectoryEx::NoBackSlash(suite);
    placeholders = {{L"%1", v}, {L"%3", g_command}, {L"%4", suite}, {L"%5", g_ranMarker}};
    return PreCheck::GoOn;
}

const OperationProfile& TestProfile() {
    static const OperationProfile profile{
        .tag = 1,
        .button = &TForm1::btn_Compile,
        .idleCaption = L"编译",
        .stopCaption = L"终止编译",
        .stopFlag = &IsCompileStopped,
        .stop = &TForm1::StopCompile,
        .userStopMessage = L"编译工作已被用户确认终止!!",
        .scriptSlot = &CompileBatFile,
        .resource = L"rc_TestJob",
        .headerPrefix = L"正在编译Dev的",
        .successSuffix = L"版本已成功编译！！",
        .completionMessage = L"编译工作全部完成谢谢合作！",
        .focusAfter = &TForm1::btn_install,
        .pathPlaceholders = {L"%3", L"%4", L"%5"},
        .prepare = PrepareTest,
    };
    return profile;
}

std::wstring MakeSuite(const std::wstring& name) {
    std::wstring root = TempDir + name;
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\ExpressLibrary").c_str(), nullptr);
    return root + L"\\";
}

// Clicks the operation button after `ms`, as a user would while it runs.
bool g_driveMappedAtClick = false;

void CALLBACK ClickNow(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    g_driveMappedAtClick = ::GetFileAttributesW(L"W:\\") != INVALID_FILE_ATTRIBUTES;
    ::PostMessageW(Form1->btn_Compile.Handle(), BM_CLICK, 0, 0);
}

void ClickLater(int ms) { ::SetTimer(Form1->Handle(), 77, ms, ClickNow); }

std::vector<std::wstring> BatFilesIn(const std::wstring& dir) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((dir + L"*.bat").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do out.push_back(fd.cFileName);
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

}  // namespace

class JobFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Two IDEs, so two versions can be ticked; the test program stands
        // in for their executables.
        std::wstring self = SelfDir() + L"JobFrame_test.exe";
        RegistryEx::SetRegStr(HKEY_CURRENT_USER_, L"Software\\Borland\\Delphi\\7.0", L"App", self);
        RegistryEx::SetRegStr(HKEY_CURRENT_USER_, L"Software\\Embarcadero\\BDS\\9.0", L"App", self);
        tk::Application::Initialize();
        Form1 = new TForm1();
        Form1->CreateForm();
        Form1->Show();
        Form1->btn_Compile.OnClick = [] { Form1->RunOperation(TestProfile()); };
        ASSERT_EQ(Form1->CheckListBox1.Count(), 2);
    }
    void SetUp() override {
        DevPath = MakeSuite(L"kt suite");
        g_command = L"rem";
        g_ranMarker = TempDir + L"kt-ran.txt";
        ::DeleteFileW(g_ranMarker.c_str());
        Form1->Memo1.Clear();
        Form1->ShowMsg(L"");
        for (int i = 0; i < Form1->CheckListBox1.Count(); ++i) Form1->CheckListBox1.SetChecked(i, i == 1);
    }
    static std::vector<std::wstring> Log() { return Form1->Memo1.Lines(); }
    void TearDown() override {
        if (HasFailure())
            for (const auto& line : Log()) std::printf("log: %s\n", tk::FromWide(line, CP_UTF8).c_str());
    }
    static std::wstring Status() { return Form1->StatusBar1.PanelText(0); }
};

TEST_F(JobFrameTest, TwoVersionsRunOneAfterTheOtherUnderTheirOwnNames) {
    Form1->CheckListBox1.SetChecked(0, true);
    Form1->RunOperation(TestProfile());
    auto log = Log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], L"正在编译Dev的d7版本,请稍候...");
    EXPECT_EQ(log[1], L"【编译错误】：error version d7 dev " + tk::LowerAscii(DevPath.substr(0, DevPath.size() - 1)));
    EXPECT_EQ(log[3], L"Dev 的d7版本已成功编译！！");
    EXPECT_EQ(log[4], L"正在编译Dev的xe2版本,请稍候...");
    EXPECT_EQ(log[7], L"Dev 的xe2版本已成功编译！！");
    // Each script under its own random name, each deleted after its run.
    std::wstring first = log[2].substr(log[2].rfind(L' ') + 1), second = log[6].substr(log[6].rfind(L' ') + 1);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(Status(), L"编译工作全部完成谢谢合作！");
    EXPECT_EQ(Form1->btn_Compile.Text(), L"编译");
    EXPECT_TRUE(Form1->GroupBox1.Enabled() && Form1->CheckListBox1.Enabled() && Form1->btn_install.Enabled());
    EXPECT_EQ(JobProgressBar, nullptr);
}

TEST_F(JobFrameTest, AStopDuringTheWaitWritesButNeverRunsTheScript) {
    ClickLater(500);
    Form1->RunOperation(TestProfile());
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], L"编译工作已被用户确认终止!!");
    EXPECT_EQ(log[1], L"正在编译Dev的xe2版本,请稍候...");
    EXPECT_EQ(log.size(), 2u);  // no success line
    EXPECT_FALSE(tk::FileExists(g_ranMarker));
    EXPECT_FALSE(tk::FileExists(CompileBatFile));
    EXPECT_EQ(Status(), L"编译工作已被用户确认终止!!");
    EXPECT_EQ(Form1->btn_Compile.Text(), L"编译");
    EXPECT_TRUE(IsCompileStopped);
}

TEST_F(JobFrameTest, AStopWhileTheScriptRunsEndsItAndEveryCompiler) {
    // The script's long step is a "DCC32.exe": a stop ends the script's own
    // process and, by name, every compiler, which a script's child is not.
    std::wstring dcc = TempDir + L"DCC32.exe";
    ASSERT_TRUE(::CopyFileW((SelfDir() + L"jobsleep.exe").c_str(), dcc.c_str(), FALSE));
    g_command = L"\"" + dcc + L"\" 20000";
    ClickLater(3500);
    auto started = std::chrono::steady_clock::now();
    Form1->RunOperation(TestProfile());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(tk::FileExists(g_ranMarker));
    // The script mapped w: and was ended before it unmapped it: the stop did.
    EXPECT_TRUE(g_driveMappedAtClick);
    EXPECT_EQ(::GetFileAttributesW(L"W:\\"), INVALID_FILE_ATTRIBUTES);
    auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"编译工作已被用户确认终止!!");
    for (const auto& line : log) EXPECT_EQ(line.find(L"已成功编译"), std::wstring::npos);
    EXPECT_EQ(Status(), L"编译工作已被用户确认终止!!");
    TCommonFunctions::Delay(500);
    EXPECT_FALSE(TCommonFunctions::CheckProcess(L"DCC32.exe"));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
}

TEST_F(JobFrameTest, ASuiteFolderWithPercentArrivesIntact) {
    DevPath = MakeSuite(L"kt 100% %PATH% suite");
    Form1->RunOperation(TestProfile());
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], L"【编译错误】：error version xe2 dev " + tk::LowerAscii(TempDir) + L"kt 100% %path% suite");
}

TEST_F(JobFrameTest, ASuiteFolderWithDcuAndWin32InItsPathIsNotRewritten) {
    ::CreateDirectoryW((TempDir + L"DCU").c_str(), nullptr);
    DevPath = MakeSuite(L"DCU\\Win32 libs");
    Form1->CheckListBox1.SetChecked(0, true);  // d7: both rewrites apply to the script
    Form1->CheckListBox1.SetChecked(1, false);
    Form1->RunOperation(TestProfile());
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], L"【编译错误】：error version d7 dev " + tk::LowerAscii(TempDir) + L"dcu\\win32 libs");
}

TEST_F(JobFrameTest, ATemporaryFolderWithBlanksStillRuns) {
    std::wstring saved = TempDir;
    TempDir = saved + L"with blanks & more\\";
    ::CreateDirectoryW(TempDir.c_str(), nullptr);
    Form1->RunOperation(TestProfile());
    TempDir = saved;
    EXPECT_TRUE(tk::FileExists(g_ranMarker));
    EXPECT_EQ(Log().back(), L"Dev 的xe2版本已成功编译！！");
}

TEST_F(JobFrameTest, ASuiteFolderWithAnAmpersandIsRefusedBeforeAnyScript) {
    DevPath = MakeSuite(L"kt a&b");
    Form1->RunOperation(TestProfile());
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"&"), std::wstring::npos);
    EXPECT_EQ(Status(), log[0]);
    EXPECT_FALSE(tk::FileExists(g_ranMarker));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(Form1->btn_Compile.Text(), L"编译");
}
