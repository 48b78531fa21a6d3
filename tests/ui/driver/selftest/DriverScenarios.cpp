// The driver's own abilities, shown on the real program: reading and answering
// message boxes, the folder dialog, ticking and double-clicking the version list.
#include <gtest/gtest.h>

#include "app/ControlIds.h"
#include "tests/ui/driver/Scenario.h"

using namespace ui;

TEST(MessageBoxes, InformationBoxIsReadAndAnswered) {
    // No IDE registered: the program says so and ends.
    App app(LaunchOptions{.workDir = MakeFolder(L"C:\\kt\\work")});
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Caption(), L"信息");
    EXPECT_EQ(box->Text(), L"经检测发现您电脑中未安装有Delphi系统。系统将自动退出！");
    EXPECT_EQ(box->Icon(), BoxIcon::Information) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_TRUE(app.TopWindows(L"KestruneWindow").empty());
    EXPECT_FALSE(box->Answer(IDCANCEL)) << "no such button";
    ASSERT_TRUE(box->Answer(IDOK));
    auto code = app.WaitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

TEST(MessageBoxes, LineBreaksDefaultButtonAndWarningIcon) {
    fx::FakeIde ide = RegisterIde();
    base::UniqueHandle running(fx::Start(L"\"" + ide.ideExe + L"\""));
    ASSERT_TRUE(fx::WaitUntil([] { return !fx::FindProcesses(L"bds.exe").empty(); }));

    App app(LaunchOptions{.workDir = MakeFolder(L"C:\\kt\\work")});
    auto box = app.WaitMessageBox(kStartTimeout);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Caption(), L"警告");
    EXPECT_EQ(box->Text(),
              L"已检测到有Delphi正在运行中,请您选择：\n"
              L"是    - 系统自动结束Delphi进程后继续运行本程序。\n"
              L"否    - 忽略此警告继续运行本程序。\n"
              L"取消 - 退出系统。");
    EXPECT_EQ(box->Icon(), BoxIcon::Warning) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(box->DefaultButton(), IDCANCEL);
    ASSERT_TRUE(box->Answer(IDNO));
    EXPECT_TRUE(app.WaitMainWindow()) << "No goes on to the window";
    EXPECT_EQ(fx::EndProcesses(L"bds.exe"), 1) << "No leaves the IDE running";
}

TEST(FolderDialog, OpensAtTheProgramFolderAndCancels) {
    RegisterIde();
    auto app = StartKestrune();
    Window box = app->Control(IDC_SUITE_FOLDER);
    std::wstring before = box.Text();
    std::wstring bin = BinDir();
    bin.pop_back();
    ListFoldersOnTheWay(bin);
    ASSERT_TRUE(app->Control(IDC_CHOOSE_FOLDER).Click());
    auto dialog = app->WaitFolderDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), L"请选择要Dev的安装目录");
    // It opens at the folder of the program (bin\, beside the test).
    std::wstring binName = bin.substr(bin.find_last_of(L'\\') + 1);
    ASSERT_TRUE(WaitUntil([&] {
        auto path = dialog->SelectedItemPath();
        return !path.empty() && path.back() == binName;
    })) << "opened at " << Narrow(dialog->SelectedItemPath().empty() ? L"nothing" : dialog->SelectedItemPath().back());
    dialog->Cancel();
    ASSERT_TRUE(dialog->WaitClosed());
    ASSERT_TRUE(app->Settle());
    EXPECT_EQ(box.Text(), before);
}

TEST(FolderDialog, ChoosesAFolderOrADriveRoot) {
    RegisterIde();
    auto app = StartKestrune();
    // Deep enough that the dialog is still on its way to the program's start
    // folder when the driver first asks for this one.
    std::wstring suite = MakeFolder(L"C:\\kt\\my suite\\Dev Source+13");
    // Listed before the dialog first reads the tree (the program's folder,
    // where it opens, and the new one).
    ListFoldersOnTheWay(BinDir());
    ListFoldersOnTheWay(suite);
    for (const auto& [folder, shown] : {std::pair{suite, suite}, std::pair{std::wstring(L"C:\\"), std::wstring(L"C:\\")}}) {
        SCOPED_TRACE(Narrow(folder));
        ASSERT_TRUE(app->Control(IDC_CHOOSE_FOLDER).Click());
        auto dialog = app->WaitFolderDialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->Select(folder)) << "the tree did not show " << Narrow(folder);
        dialog->Ok();
        ASSERT_TRUE(dialog->WaitClosed());
        EXPECT_TRUE(WaitUntil([&] { return app->Control(IDC_SUITE_FOLDER).Text() == shown; }))
            << Narrow(app->Control(IDC_SUITE_FOLDER).Text());
    }
}

TEST(VersionList, TickUntickAndDoubleClick) {
    fx::FakeIde d7 = RegisterIde(L"d7");
    RegisterIde(L"xe2");
    auto app = StartKestrune();
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_EQ(list.Items(), (std::vector<std::wstring>{L"d7", L"xe2"}));
    EXPECT_FALSE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));

    ASSERT_TRUE(list.SetChecked(1, true));
    EXPECT_FALSE(list.Checked(0));
    ASSERT_TRUE(list.SetChecked(1, false));
    ASSERT_TRUE(list.SetChecked(0, true));
    EXPECT_FALSE(list.Checked(1));

    // A double-click selects the item and starts its IDE, without changing ticks.
    ASSERT_TRUE(list.DoubleClickItem(0));
    EXPECT_TRUE(WaitUntil([&] { return list.Selected() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return fx::ReadIdeTrace(d7).size() == 1; })) << "delphi32.exe was not started";
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    fx::EndProcesses(L"delphi32.exe");
}

TEST(Programs, FolderEnvironmentArgumentsAndExitCode) {
    // The exit code says that the working folder and the variable arrived.
    std::wstring work = MakeFolder(L"C:\\kt\\work");
    WriteBytes(work + L"marker.txt", "");
    App app(LaunchOptions{.exe = L"C:\\windows\\system32\\cmd.exe",
                          .workDir = work,
                          .arguments = L"/c if exist marker.txt exit %KT_CODE%",
                          .env = {{L"KT_CODE", L"7"}}});
    auto code = app.WaitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 7u);
    EXPECT_FALSE(app.Running());
}
