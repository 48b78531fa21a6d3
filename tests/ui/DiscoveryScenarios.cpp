// Start-up as a person meets it: which of the installed IDEs the version
// list shows, the warning when an IDE runs and its three answers, the end of
// the program when no IDE is found, a damaged registration, and the
// double-click that starts an IDE.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ControlIds.h"
#include "fixtures/lib/Bystanders.h"
#include "fixtures/lib/Fixtures.h"
#include "tests/ui/driver/Scenario.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace ui;

namespace {

using Names = std::vector<std::wstring>;

// The leading space belongs to the text: the status panel is compared with it character for
// character.
const wchar_t kWelcome[] = L" 欢迎使用！如您在使用中发现问题请加入右侧的QQ群与我们联系。";
// Compared whole, so the line breaks and the uneven padding before the dashes count too. The
// question asked before a single operation has its own wording, built in
// EveryOperationAsksFirstNamingTheIde.
const wchar_t kRunningPrompt[] =
    L"已检测到有Delphi正在运行中,请您选择：\n"
    L"是    - 系统自动结束Delphi进程后继续运行本程序。\n"
    L"否    - 忽略此警告继续运行本程序。\n"
    L"取消 - 退出系统。";
const wchar_t kNoIde[] = L"经检测发现您电脑中未安装有Delphi系统。系统将自动退出！";

// For tests that build App themselves because a message box has to be met before, or instead of,
// the main window.
LaunchOptions InWorkFolder() { return LaunchOptions{.workDir = MakeFolder(L"C:\\kt\\work")}; }

// A running program of that name that is no IDE of ours: the sleeper helper
// copied under the name.
HANDLE StartNamed(const std::wstring& exeName) {
    // The file name is appended directly, so the path MakeFolder returns has to end in a
    // backslash.
    std::wstring dir = MakeFolder(L"C:\\kt\\others");
    std::wstring exe = dir + exeName;
    // FALSE lets the copy replace an older one, but Windows refuses to overwrite the image of a
    // running process. A process of this name left over from an earlier test would therefore make
    // the copy fail and throw.
    if (!::CopyFileW((BinDir() + L"sleeper.exe").c_str(), exe.c_str(), FALSE))
        throw DriverError("cannot copy the sleeper as " + Narrow(exeName));
    // The caller owns the process handle and wraps it in a UniqueHandle. Closing that handle does
    // not end the process, so tests that leave one running end it by name.
    return fx::Start(L"\"" + exe + L"\"");
}

// Goes by the name alone: xe2 and d13 both run as bds.exe and cannot be told apart here. Tests
// that care which IDE started read its trace instead.
bool Runs(const std::wstring& exeName) { return !fx::FindProcesses(exeName).empty(); }

// A value of the wrong type where "App" belongs.
void WriteDwordApp(const std::wstring& version) {
    base::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, fx::Version(version).baseKey, 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    DWORD data = 1;
    ASSERT_EQ(::RegSetValueExW(key.get(), L"App", 0, REG_DWORD, (const BYTE*)&data, sizeof(data)), ERROR_SUCCESS);
}

// The running-IDE warning, checked and answered.
void AnswerRunningPrompt(App& app, int answer) {
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box) << "no warning";
    EXPECT_EQ(box->Caption(), L"警告");
    EXPECT_EQ(box->Text(), kRunningPrompt);
    EXPECT_EQ(box->Icon(), BoxIcon::Warning) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(box->DefaultButton(), IDCANCEL);
    EXPECT_TRUE(app.TopWindows(L"KestruneWindow").empty()) << "the window shows before the answer";
    if (answer) {
        ASSERT_TRUE(box->Answer(answer));
    } else {
        box->window.PostClose();  // closed without a button
    }
}

}  // namespace

// ---- Which IDEs are listed -------------------------------------------------------

TEST(Discovery, OneIdeIsTickedAndSelected) {
    RegisterIde(L"xe3");
    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), Names{L"xe3"});
    EXPECT_TRUE(list.Checked(0));
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(app->Status(IDC_STATUS_BAR).PanelText(0), kWelcome);
}

TEST(Discovery, SeveralIdesInTableOrderNoneTicked) {
    // Registered out of order on purpose. The expected order is not alphabetical either: d7 comes
    // before d2010, where a plain text sort would put d2010 first.
    for (const wchar_t* v : {L"xe5", L"d7", L"xe", L"d2010", L"xe2"}) RegisterIde(v);
    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), (Names{L"d7", L"d2010", L"xe", L"xe2", L"xe5"}));
    for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Checked(i)) << i;
    // -1 means no selection: with several IDEs the choice is left to the user.
    EXPECT_EQ(list.Selected(), -1);
}

TEST(Discovery, LocalMachineRegistrationsAreFound) {
    // Only under the machine's key, which a 32-bit program sees in its own view.
    RegisterIde(L"xe2");
    fx::RegisterFakeIde(L"d2007", {.hive = fx::Hive::LocalMachine});
    // An empty value of the user's counts as none: the machine's is read.
    fx::RegisterFakeIde(L"xe4", {.hive = fx::Hive::LocalMachine});
    // Were the empty string taken as the path, xe4 would be missing from the list below.
    fx::WriteAppValue(L"xe4", fx::Hive::CurrentUser, L"");
    // The user's value wins over the machine's.
    fx::FakeIde userXe5 = fx::RegisterFakeIde(L"xe5", {.installDir = L"C:\\kt\\user xe5"});
    // Nothing exists at this path, so if the machine's value won, xe5 would have no executable to
    // list or start.
    fx::WriteAppValue(L"xe5", fx::Hive::LocalMachine, L"C:\\kt\\nowhere\\bds.exe");

    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), (Names{L"d2007", L"xe2", L"xe4", L"xe5"}));
    // Index 3 is xe5, the last of the four items checked above.
    ASSERT_TRUE(list.DoubleClickItem(3));
    // The IDE starts in its own process, so its trace is polled for. Its folder name contains a
    // space, which the start has to survive too.
    EXPECT_TRUE(WaitUntil([&] { return fx::ReadIdeTrace(userXe5).size() == 1; })) << "the user's IDE did not start";
    fx::EndProcesses(L"bds.exe");
}

TEST(Discovery, RegistrationsWithoutAnExecutableAreNotListed) {
    // One sound IDE keeps the program from ending with the "no IDE" message, so there is a list to
    // check.
    RegisterIde(L"xe2");
    fx::FakeIde gone = RegisterIde(L"xe3");
    ASSERT_TRUE(::DeleteFileW(gone.ideExe.c_str()));
    fx::FakeIde folder = RegisterIde(L"xe4");
    // Drops the trailing backslash of binDir, so "App" names the folder itself. The path exists,
    // and a test for mere existence would wrongly accept it.
    fx::WriteAppValue(L"xe4", fx::Hive::CurrentUser, folder.binDir.substr(0, folder.binDir.size() - 1));
    // Blanks are not an empty string, so this takes a different path from the empty value of xe4
    // in the test above.
    fx::WriteAppValue(L"d7", fx::Hive::CurrentUser, L"   ");

    auto app = StartKestrune();
    EXPECT_EQ(app->List(IDC_VERSION_LIST).Items(), Names{L"xe2"});
}

TEST(Discovery, TheEmptyTableEntryIsLookedUpToo) {
    // The table's first entry has no name; its key is "...\BDS\0.0".
    RegisterIde(L"xe2");
    std::wstring dir = MakeFolder(L"C:\\kt\\zero\\bin");
    ASSERT_TRUE(::CopyFileW((BinDir() + L"sleeper.exe").c_str(), (dir + L"bds.exe").c_str(), FALSE));
    base::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\0.0", 0, nullptr, 0,
                                KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    std::wstring app = dir + L"bds.exe";
    ASSERT_EQ(::RegSetValueExW(key.get(), L"App", 0, REG_SZ, (const BYTE*)app.c_str(),
                               (DWORD)((app.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    auto kestrune = StartKestrune();
    EXPECT_EQ(kestrune->List(IDC_VERSION_LIST).Items(), (Names{L"", L"xe2"}));
}

TEST(Discovery, NoIdeFoundEndsTheProgram) {
    // Registered, but the executable is gone: nothing to list.
    fx::FakeIde gone = RegisterIde(L"xe2");
    ASSERT_TRUE(::DeleteFileW(gone.ideExe.c_str()));

    App app(InWorkFolder());
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Caption(), L"信息");
    EXPECT_EQ(box->Text(), kNoIde);
    EXPECT_EQ(box->Icon(), BoxIcon::Information) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_TRUE(app.TopWindows(L"KestruneWindow").empty());
    ASSERT_TRUE(box->Answer(IDOK));
    auto code = app.WaitExit();
    ASSERT_TRUE(code) << "the program goes on after the message";
    EXPECT_EQ(*code, 0u);
}

TEST(Discovery, DamagedRegistrationIsReportedAndTheOthersListed) {
    RegisterIde(L"xe2");
    fx::RegisterFakeIde(L"d7");
    // Overwrites the string just registered, which leaves d7 without a usable value in either
    // hive.
    WriteDwordApp(L"d7");
    // The user's value is damaged, the machine's is sound: that IDE still shows.
    fx::RegisterFakeIde(L"xe3", {.hive = fx::Hive::LocalMachine});
    WriteDwordApp(L"xe3");

    App app(InWorkFolder());
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box) << "no report";
    EXPECT_EQ(box->Icon(), BoxIcon::Error) << IconName(box->Icon());
    const std::wstring text = box->Text();
    EXPECT_NE(text.find(L"'App'"), std::wstring::npos) << Narrow(text);
    // One box has to name both damaged keys: this one is d7's, the BDS\10.0 below is xe3's.
    EXPECT_NE(text.find(L"SOFTWARE\\Borland\\Delphi\\7.0"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"Software\\Embarcadero\\BDS\\10.0"), std::wstring::npos) << Narrow(text);
    ASSERT_TRUE(box->Answer(IDOK));
    ASSERT_TRUE(app.WaitMainWindow()) << "the window did not open after the report";
    EXPECT_TRUE(app.NoDialogFor(500)) << "reported more than once";
    CheckList list = app.List(IDC_VERSION_LIST);
    // d7 drops out, while xe3 is found through the machine's value despite the damaged one of the
    // user.
    EXPECT_EQ(list.Items(), (Names{L"xe2", L"xe3"}));
}

TEST(Discovery, DamagedOnlyRegistrationStillEndsTheProgram) {
    fx::RegisterFakeIde(L"xe2");
    WriteDwordApp(L"xe2");
    App app(InWorkFolder());
    auto report = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Icon(), BoxIcon::Error) << IconName(report->Icon());
    ASSERT_TRUE(report->Answer(IDOK));
    // Without this wait the next WaitMessageBox could pick up the report again while it is
    // closing, and its text would not match.
    ASSERT_TRUE(report->WaitClosed());
    auto box = app.WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text(), kNoIde);
    ASSERT_TRUE(box->Answer(IDOK));
    EXPECT_TRUE(app.WaitExit());
}

// ---- A running IDE -------------------------------------------------------------------

TEST(RunningIde, YesEndsTheIdesAndGoesOn) {
    fx::FakeIde xe2 = RegisterIde(L"xe2");
    fx::FakeIde d7 = RegisterIde(L"d7");
    fx::Bystanders bystanders;  // a bds.exe that is no IDE of this machine's list
    base::UniqueHandle bds(fx::Start(L"\"" + xe2.ideExe + L"\""));
    base::UniqueHandle delphi(fx::Start(L"\"" + d7.ideExe + L"\""));
    base::UniqueHandle dcc(StartNamed(L"DCC32.exe"));
    base::UniqueHandle bystander(StartNamed(L"dcc64.exe"));
    ASSERT_TRUE(fx::WaitUntil([] { return fx::FindProcesses(L"bds.exe").size() == 2 && Runs(L"delphi32.exe") && Runs(L"DCC32.exe"); }));

    App app(InWorkFolder());
    AnswerRunningPrompt(app, IDYES);
    ASSERT_TRUE(app.WaitMainWindow());
    EXPECT_EQ(::WaitForSingleObject(bds.get(), 10000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(delphi.get(), 10000), (DWORD)WAIT_OBJECT_0);
    // The user agreed to end the IDEs found; a compiler is not one, nor a
    // program of an IDE's name elsewhere.
    EXPECT_TRUE(Runs(L"DCC32.exe"));
    EXPECT_TRUE(Runs(L"dcc64.exe"));
    EXPECT_EQ(bystanders.Check(), L"");
    EXPECT_EQ(app.List(IDC_VERSION_LIST).Items(), (Names{L"d7", L"xe2"}));
    // Each one ended is named.
    Names ended;
    for (const auto& line : MemoLines(app.Control(IDC_LOG)))
        if (line.starts_with(L"已结束正在运行的Delphi ")) ended.push_back(line.substr(0, line.find(L"，进程 ")));
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (Names{L"已结束正在运行的Delphi d7（" + d7.ideExe, L"已结束正在运行的Delphi xe2（" + xe2.ideExe}));
    fx::EndProcesses(L"dcc64.exe");
    fx::EndProcesses(L"DCC32.exe");
}

TEST(RunningIde, AProgramOfAnIdesNameElsewhereIsNoIdeOfOurs) {
    RegisterIde(L"xe2");
    fx::Bystanders bystanders;  // C:\Foreign\bds.exe runs
    App app(InWorkFolder());
    ASSERT_TRUE(app.WaitMainWindow()) << "asked about a program that is no IDE of this machine's list";
    EXPECT_TRUE(app.NoDialogFor(300));
    EXPECT_EQ(bystanders.Check(), L"");
}

TEST(RunningIde, EveryOperationAsksFirstNamingTheIde) {
    // The IDE starts after the window: each click finds it.
    fx::FakeIde xe2 = RegisterIde(L"xe2");
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    MakeFolder(fx::OutputTreeFor(suite, L"xe2").root);
    fx::MarkSuiteInstalled(L"xe2");
    auto app = StartKestrune(suite);
    base::UniqueHandle bds(fx::Start(L"\"" + xe2.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return Runs(L"bds.exe"); }));
    const std::wstring named = L"Delphi xe2（" + xe2.ideExe + L"）";
    const struct {
        int button;
        const wchar_t* verb;
    } operations[] = {{IDC_COMPILE, L"编译"}, {IDC_INSTALL, L"安装"}, {IDC_UNINSTALL, L"卸载"}};
    for (const auto& op : operations) {
        SCOPED_TRACE(Narrow(op.verb));
        ASSERT_TRUE(app->Control(op.button).Click());
        auto box = app->WaitMessageBox();
        ASSERT_TRUE(box) << "no question";
        EXPECT_EQ(box->Caption(), L"警告");
        EXPECT_EQ(box->Text(), L"已检测到有Delphi正在运行中：" + named +
                                   L"。\n运行中的Delphi会占用控件包，退出时还会写回它的注册表设置，请您选择：\n"
                                   L"是 - 系统自动结束Delphi进程后继续" + std::wstring(op.verb) + L"。\n否 - 不" +
                                   op.verb + L"，返回。");
        EXPECT_EQ(box->ButtonIds(), (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box->DefaultButton(), IDNO);
        ASSERT_TRUE(box->Answer(IDNO));
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(app->Settle());
        EXPECT_TRUE(app->NoDialogFor(300)) << "the operation went on";
        EXPECT_EQ(app->Status(IDC_STATUS_BAR).PanelText(0),
                  L"Delphi正在运行，" + std::wstring(op.verb) + L"未进行：请关闭" + named + L"后再试。");
        EXPECT_TRUE(Runs(L"bds.exe"));
    }
    EXPECT_EQ(fx::ReadCompilerTrace(xe2).size(), 0u);

    // Yes: the IDE ends and the operation runs.
    ASSERT_TRUE(app->Control(IDC_UNINSTALL).Click());
    auto box = app->WaitMessageBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->Answer(IDYES));
    ASSERT_TRUE(box->WaitClosed());
    EXPECT_TRUE(fx::WaitUntil([] { return !Runs(L"bds.exe"); }));
    auto confirm = app->WaitMessageBox();
    ASSERT_TRUE(confirm) << "no confirmation after the IDE ended";
    EXPECT_EQ(confirm->Text(), L"请您确认是否卸载已安装的Dev控件？");
    ASSERT_TRUE(confirm->Answer(IDCANCEL));
    ASSERT_TRUE(confirm->WaitClosed());
}

TEST(RunningIde, NoLeavesEverythingRunning) {
    fx::FakeIde d2010 = RegisterIde(L"d2010");
    // delphi32.exe alone is an IDE too.
    base::UniqueHandle delphi(fx::Start(L"\"" + d2010.ideExe + L"\""));
    base::UniqueHandle dcc(StartNamed(L"DCC32.exe"));
    ASSERT_TRUE(fx::WaitUntil([] { return Runs(L"delphi32.exe") && Runs(L"DCC32.exe"); }));

    App app(InWorkFolder());
    AnswerRunningPrompt(app, IDNO);
    ASSERT_TRUE(app.WaitMainWindow());
    EXPECT_TRUE(app.List(IDC_VERSION_LIST).Checked(0));
    EXPECT_TRUE(Runs(L"delphi32.exe"));
    EXPECT_TRUE(Runs(L"DCC32.exe"));
    fx::EndProcesses(L"delphi32.exe");
    fx::EndProcesses(L"DCC32.exe");
}

TEST(RunningIde, CancelOrClosingTheWarningEndsTheProgramBeforeItsWindow) {
    fx::FakeIde xe2 = RegisterIde(L"xe2");
    base::UniqueHandle bds(fx::Start(L"\"" + xe2.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return Runs(L"bds.exe"); }));

    // Cancel, and the warning closed without an answer (0).
    for (int answer : {IDCANCEL, 0}) {
        SCOPED_TRACE(answer);
        App app(InWorkFolder());
        AnswerRunningPrompt(app, answer);
        auto code = app.WaitExit();
        ASSERT_TRUE(code) << "the program goes on";
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(Runs(L"bds.exe"));
    }
    fx::EndProcesses(L"bds.exe");
}

// ---- Starting an IDE by a double-click ------------------------------------------

TEST(IdeLaunch, DoubleClickStartsTheVersionsIdeMaximised) {
    fx::FakeIde d2007 = RegisterIde(L"d2007");
    fx::FakeIde xe2 = RegisterIde(L"xe2");
    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), (Names{L"d2007", L"xe2"}));

    ASSERT_TRUE(list.DoubleClickItem(0));
    ASSERT_TRUE(WaitUntil([&] { return fx::ReadIdeTrace(d2007).size() == 1; })) << "delphi32.exe did not start";
    auto trace = fx::ReadIdeTrace(d2007);
    EXPECT_EQ(trace[0].showCommand, SW_SHOWMAXIMIZED);
    // Compared in lower case because Windows paths ignore case, and searched for because the
    // command line may hold quotes around the path.
    EXPECT_NE(fx::Lower(trace[0].commandLine).find(fx::Lower(d2007.binDir + L"delphi32.exe")), std::wstring::npos)
        << Narrow(trace[0].commandLine);
    EXPECT_TRUE(fx::ReadIdeTrace(xe2).empty());

    ASSERT_TRUE(list.DoubleClickItem(1));
    ASSERT_TRUE(WaitUntil([&] { return fx::ReadIdeTrace(xe2).size() == 1; })) << "BDS.exe did not start";
    trace = fx::ReadIdeTrace(xe2);
    EXPECT_EQ(trace[0].showCommand, SW_SHOWMAXIMIZED);
    EXPECT_NE(fx::Lower(trace[0].commandLine).find(fx::Lower(xe2.binDir + L"bds.exe")), std::wstring::npos)
        << Narrow(trace[0].commandLine);
    // Still one entry: the second double-click did not start the first IDE again.
    EXPECT_EQ(fx::ReadIdeTrace(d2007).size(), 1u);
    // No check for a running IDE, and no message.
    EXPECT_TRUE(app->NoDialogFor(500));
    fx::EndProcesses(L"bds.exe");
    fx::EndProcesses(L"delphi32.exe");
}

TEST(IdeLaunch, AVersionWithA64BitIdeIsMarkedAndStartsIts32BitIde) {
    // bin64\bds.exe counts only for a version that can have a 64-bit IDE.
    fx::FakeIde d11 = fx::RegisterFakeIde(L"d11", {.ide64 = true});
    fx::FakeIde d13 = fx::RegisterFakeIde(L"d13", {.ide64 = true});
    fx::FakeIde d12 = RegisterIde(L"d12");
    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    // d11 has the 64-bit file but gets no mark, d12 was registered without one, and d13 alone has
    // its name extended.
    ASSERT_EQ(list.Items(), (Names{L"d11", L"d12", L"d13 (64位IDE)"}));

    ASSERT_TRUE(list.DoubleClickItem(2));
    ASSERT_TRUE(WaitUntil([&] { return fx::ReadIdeTrace(d13).size() == 1; })) << "the 32-bit IDE did not start";
    EXPECT_NE(fx::Lower(fx::ReadIdeTrace(d13)[0].commandLine).find(fx::Lower(d13.binDir + L"bds.exe")),
              std::wstring::npos);
    EXPECT_TRUE(fx::ReadTrace(d13.ide64Exe + L".trace").empty()) << "the 64-bit IDE started";
    fx::EndProcesses(L"bds.exe");
}

TEST(IdeLaunch, NothingStartsWithoutTheProgramOrWithoutASelection) {
    // d2010 starts delphi32.exe from the folder of its "App" value; this one
    // names another program there.
    std::wstring dir = MakeFolder(L"C:\\kt\\d2010\\bin");
    ASSERT_TRUE(::CopyFileW((BinDir() + L"sleeper.exe").c_str(), (dir + L"studio.exe").c_str(), FALSE));
    // The file exists, so d2010 is listed, but its folder holds no delphi32.exe to start.
    fx::WriteAppValue(L"d2010", fx::Hive::CurrentUser, dir + L"studio.exe");
    fx::FakeIde xe2 = RegisterIde(L"xe2");

    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), (Names{L"d2010", L"xe2"}));

    // Below the items: no item is selected, nothing to start.
    RECT last = list.ItemRect(1);
    // 30 pixels under the second and last item, which is empty space inside the list.
    ASSERT_TRUE(list.list.DoubleClick(POINT{10, last.bottom + 30}));
    ASSERT_TRUE(app->Settle());
    EXPECT_EQ(list.Selected(), -1);

    ASSERT_TRUE(list.DoubleClickItem(0));
    ASSERT_TRUE(app->Settle());
    // Shows that the double-click did reach the item, so the missing start below is not just a
    // missed click.
    EXPECT_TRUE(WaitUntil([&] { return list.Selected() == 0; }));
    // Besides ruling out a message, this second gives a wrongly started program time to show up in
    // the checks that follow.
    EXPECT_TRUE(app->NoDialogFor(1000));
    EXPECT_FALSE(Runs(L"delphi32.exe"));
    EXPECT_FALSE(Runs(L"studio.exe"));
    EXPECT_TRUE(fx::ReadIdeTrace(xe2).empty());
    EXPECT_TRUE(app->Running());
}

// ---- A run cut short -----------------------------------------------------------------

TEST(StartUp, ARunCutShortIsToldOnceWithTheBackupToRestore) {
    RegisterIde(L"xe2");
    // What a killed install left behind: its note.
    ASSERT_TRUE(fx::PutRegText(L"Software\\Kestrune", L"Running", L"安装\nxe2\nC:\\kt\\Backups\\xe2.reg"));
    App app(InWorkFolder());
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box) << "no word of the run cut short";
    EXPECT_EQ(box->Caption(), L"警告");
    EXPECT_EQ(box->Text(), L"上次Kestrune的安装工作（Dev的xe2版本）没有正常结束，已被中断。IDE的注册表设置可能只改了一部分，"
                           L"请先用安装前的备份恢复，再重新安装：\nKestrune restore --yes \"C:\\kt\\Backups\\xe2.reg\"");
    EXPECT_EQ(box->Icon(), BoxIcon::Warning) << IconName(box->Icon());
    ASSERT_TRUE(box->Answer(IDOK));
    ASSERT_TRUE(app.WaitMainWindow());
    std::wstring left;
    EXPECT_FALSE(fx::ReadRegString(fx::Hive::CurrentUser, L"Software\\Kestrune", L"Running", left)) << "told once";
}
