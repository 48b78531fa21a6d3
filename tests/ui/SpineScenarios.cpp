// The main window as a person meets it: its layout and initial contents, the
// options, the log (clearing and saving), the suite folder box, the enabled
// state of the controls, and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "KestruneVersion.h"
#include "app/ControlIds.h"
#include "fixtures/lib/Fixtures.h"
#include "tests/ui/driver/Scenario.h"
#include "base/Text.h"

using namespace ui;

namespace {

const wchar_t kDevPathPrompt[] = L"请选择Dev的安装目录...";

std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

std::string Rect(int l, int t, int w, int h) { return Rect(RECT{l, t, l + w, t + h}); }

// One fake IDE and Kestrune started in `workDir`.
std::unique_ptr<App> Start(const std::wstring& workDir = L"") {
    RegisterIde();
    return StartKestrune(workDir);
}

// The window's controls whose enabled state the operation state decides.
const int kStateControls[] = {IDC_VERSION_LIST,      IDC_OPTIONS_GROUP,   IDC_STOP_ON_ERROR,
                              IDC_ONLY_ERRORS, IDC_CLEAR_LOG,  IDC_SAVE_LOG,
                              IDC_DELETE_OUTPUT, IDC_WIN64, IDC_DEBUG_DCU, IDC_SUITE_FOLDER, IDC_CHOOSE_FOLDER,
                              IDC_CHECK_SOURCES,            IDC_COMPILE, IDC_INSTALL,
                              IDC_UNINSTALL,      IDC_LOG};

std::map<int, bool> EnabledStates(const App& app) {
    std::map<int, bool> states;
    for (int id : kStateControls) states[id] = app.Control(id).Enabled();
    return states;
}

// What the driver writes and reads in the save dialog.
std::wstring SaveLog(const App& app, const std::wstring& fileName) {
    if (!app.Control(IDC_SAVE_LOG).Click()) throw DriverError("Save cannot be clicked");
    auto dialog = app.WaitSaveDialog();
    if (!dialog) throw DriverError("no save dialog");
    dialog->SetFileName(fileName);
    dialog->Save();
    if (!dialog->WaitClosed()) throw DriverError("the save dialog stayed open");
    // The file is written once the dialog has gone, before the window
    // looks at its queue again.
    if (!app.Settle()) throw DriverError("the window did not answer after the save");
    return fileName;
}

}  // namespace

// ---- Layout and initial contents ---------------------------------------------------

TEST(Window, FrameCaptionAndPlace) {
    auto app = Start();
    Window form = app->Main();
    EXPECT_EQ(form.ClassName(), L"KestruneWindow");
    // The version of the build, as "V1.6".
    EXPECT_EQ(form.Text(), L"Kestrune V" + std::to_wstring(KESTRUNE_VERSION_MAJOR) + L"." +
                               std::to_wstring(KESTRUNE_VERSION_MINOR) + L"(专业版)");
    RECT client = form.ClientRect();
    EXPECT_EQ(client.right, 560);
    EXPECT_EQ(client.bottom, 325);

    // A sizing border, system menu, minimise, maximise and close buttons: a
    // build takes minutes, and the window may go to the task bar meanwhile.
    LONG style = form.Style();
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);

    // At its first start, centred on the screen's work area.
    RECT work{}, r = form.ScreenRect();
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(r.left - work.left, work.right - r.right, 1);
    EXPECT_NEAR(r.top - work.top, work.bottom - r.bottom, 1);
}

TEST(Window, ControlTable) {
    auto app = Start();
    Window form = app->Main();
    enum Kind { Label, Memo, List, Group, Check, Push, Edit, Panel, Status };
    struct Row {
        int id, parent;
        Kind kind;
        int l, t, w, h;
        const wchar_t* caption;  // nullptr: not compared here
    };
    const Row rows[] = {
        {IDC_LOG_LABEL, 0, Label, 15, 5, 60, 13, L"输出信息："},
        {IDC_VERSIONS_LABEL, 0, Label, 439, 5, 60, 13, L"选择版本："},
        {IDC_LOG, 0, Memo, 8, 24, 417, 162, nullptr},
        {IDC_VERSION_LIST, 0, List, 431, 24, 113, 162, nullptr},
        {IDC_OPTIONS_GROUP, 0, Group, 8, 192, 417, 109, L"选项"},
        {IDC_STOP_ON_ERROR, IDC_OPTIONS_GROUP, Check, 11, 18, 157, 17, L"当出现错误时自动终止。"},
        {IDC_ONLY_ERRORS, IDC_OPTIONS_GROUP, Check, 168, 18, 144, 17, L"仅显示错误提示信息。"},
        {IDC_CLEAR_LOG, IDC_OPTIONS_GROUP, Push, 313, 14, 46, 25, L"清空"},
        {IDC_SAVE_LOG, IDC_OPTIONS_GROUP, Push, 362, 14, 46, 25, L"保存"},
        {IDC_DELETE_OUTPUT, IDC_OPTIONS_GROUP, Check, 11, 39, 296, 17,
         L"强制先删除原编译输出再重新编译。（慎重选择！）"},
        {IDC_WIN64, IDC_OPTIONS_GROUP, Check, 311, 41, 97, 17, L"同时编译64位"},
        {IDC_CPP_BUILDER, IDC_OPTIONS_GROUP, Check, 11, 60, 157, 17, L"同时生成C++Builder文件"},
        {IDC_DEBUG_DCU, IDC_OPTIONS_GROUP, Check, 168, 60, 144, 17, L"同时编译调试版DCU"},
        {IDC_SUITE_FOLDER, IDC_OPTIONS_GROUP, Edit, 9, 83, 321, 21, kDevPathPrompt},
        {IDC_CHOOSE_FOLDER, IDC_OPTIONS_GROUP, Push, 335, 81, 25, 25, L"..."},
        {IDC_CHECK_SOURCES, IDC_OPTIONS_GROUP, Push, 363, 81, 45, 25, L"检查"},
        {IDC_OPERATIONS_PANEL, 0, Panel, 425, 192, 127, 109, nullptr},
        {IDC_COMPILE, IDC_OPERATIONS_PANEL, Push, 6, 5, 113, 25, L"编译"},
        {IDC_INSTALL, IDC_OPERATIONS_PANEL, Push, 6, 34, 113, 25, L"安装"},
        {IDC_UNINSTALL, IDC_OPERATIONS_PANEL, Push, 6, 63, 113, 25, L"卸载"},
        {IDC_STATUS_BAR, 0, Status, 0, 306, 560, 19, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        Window c = form.Control(row.id);
        Window parent = row.parent ? form.Control(row.parent) : form;
        EXPECT_EQ(c.Parent(), parent) << c.Describe();
        EXPECT_EQ(Rect(c.Rect()), Rect(row.l, row.t, row.w, row.h));
        if (row.caption) {
            EXPECT_EQ(c.Text(), row.caption);
        }
        LONG style = c.Style(), type = style & BS_TYPEMASK;
        std::wstring cls = base::LowerAscii(c.ClassName());
        switch (row.kind) {
        case Label: EXPECT_EQ(cls, L"static"); break;
        case Memo:
            EXPECT_EQ(cls, L"edit");
            EXPECT_TRUE(style & ES_MULTILINE);
            EXPECT_TRUE(style & ES_READONLY);
            EXPECT_TRUE((style & WS_HSCROLL) && (style & WS_VSCROLL)) << "both scroll bars";
            EXPECT_TRUE(style & ES_AUTOHSCROLL) << "no word wrap";
            EXPECT_FALSE(style & WS_TABSTOP);
            break;
        case List:
            EXPECT_EQ(cls, L"syslistview32");
            EXPECT_TRUE(::SendMessageW(c.Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);
            break;
        case Group:
            EXPECT_EQ(cls, L"button");
            EXPECT_EQ(type, BS_GROUPBOX);
            break;
        case Check:
            EXPECT_EQ(cls, L"button");
            EXPECT_TRUE(type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) << type;
            break;
        case Push:
            EXPECT_EQ(cls, L"button");
            EXPECT_TRUE(type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) << type;
            break;
        case Edit:
            EXPECT_EQ(cls, L"edit");
            EXPECT_FALSE(style & ES_MULTILINE);
            EXPECT_TRUE(style & ES_READONLY);
            break;
        case Panel:
            EXPECT_FALSE(style & WS_BORDER);
            EXPECT_FALSE(c.ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
            break;
        case Status: EXPECT_EQ(cls, L"msctls_statusbar32"); break;
        }
    }

    // Two panels: the status line 406 pixels wide, then the contact line.
    StatusBar status = app->Status(IDC_STATUS_BAR);
    ASSERT_EQ(status.PanelCount(), 2);
    EXPECT_EQ(status.PanelRect(0).left, 0);
    EXPECT_EQ(status.PanelRect(0).right, 406);
    EXPECT_GE(status.PanelRect(1).left, 406);
    EXPECT_EQ(status.PanelText(0), L" 欢迎使用！如您在使用中发现问题请加入右侧的QQ群与我们联系。");
    EXPECT_FALSE(app->Main().Find(IDC_JOB_PROGRESS)) << "no progress bar while idle";
}

TEST(Window, FontIsTahoma11Pixels) {
    auto app = Start();
    Window label = app->Control(IDC_LOG_LABEL);
    Pixels shown;
    // The label is drawn once the window is shown; wait until it has ink.
    ASSERT_TRUE(WaitUntil([&] {
        shown = CaptureClient(label);
        return std::any_of(shown.data.begin(), shown.data.end(), [&](uint32_t p) { return p != shown.data[0]; });
    }));
    uint32_t background = shown.At(shown.width - 1, shown.height - 1);
    EXPECT_LT(PixelDifference(shown, RenderText(label.Text(), shown.width, shown.height, L"Tahoma", 11, background)),
              0.01);
    // The comparison tells fonts apart.
    EXPECT_GT(PixelDifference(shown, RenderText(label.Text(), shown.width, shown.height, L"Tahoma", 13, background)),
              0.02);
}

TEST(Window, Hints) {
    auto app = Start();
    // The tooltip window is made once the window has shown.
    ASSERT_TRUE(WaitUntil([&] { return (bool)app->Tooltip(); })) << "the window has no tooltip for its hints";
    Window tooltip = app->Tooltip();
    std::map<int, std::wstring> hints;
    for (const auto& [tool, text] : TooltipTools(tooltip)) hints[Window(tool).Id()] = text;
    const std::map<int, std::wstring> expected = {
        {IDC_LOG, L"鼠标双击清空信息。"},
        {IDC_VERSION_LIST, L"鼠标双击自动运行Delphi。"},
        {IDC_CLEAR_LOG, L"清空输出信息"},
        {IDC_SAVE_LOG, L"保存输出信息到文件。"},
        {IDC_CHECK_SOURCES, L"检查Dev源代码组件的完整性。"},
        {IDC_WIN64, L"XE2及以上版本同时编译、安装和卸载64位(Win64)运行期包。"},
        {IDC_CPP_BUILDER, L"带C++Builder的IDE：每个包同时生成.hpp、.bpi和.lib文件，安装时加入C++的包含路径和库路径。"},
        {IDC_DEBUG_DCU, L"另编译一份带调试信息的DCU到单独的目录，安装时加入\"Debug DCU Path\"。"},
    };
    EXPECT_EQ(hints, expected);
}

TEST(Window, AboutInTheSystemMenu) {
    auto app = Start();
    Window form = app->Main();
    // The window's own first system menu command (another process cannot
    // read the menu under Wine): the About item's.
    ASSERT_TRUE(WaitUntil([&] { return (bool)app->Tooltip(); })) << "the window has not finished showing";
    ::PostMessageW(form.Handle(), WM_SYSCOMMAND, 0x0100, 0);
    auto box = app->WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Caption(), L"关于 Kestrune");
    const std::wstring text = box->Text();
    EXPECT_EQ(text.rfind(L"Kestrune " + std::wstring(KESTRUNE_VERSION_TEXT) + L"\n", 0), 0u) << Narrow(text);
    for (const wchar_t* part : {L"版权所有 © ", L"Kestrune 开发组", L"MIT", L"\\Kestrune\\Logs\\", L"\\Kestrune\\Backups\\",
                                L"HKEY_CURRENT_USER\\Software\\Kestrune"})
        EXPECT_NE(text.find(part), std::wstring::npos) << Narrow(part);
    box->Answer(IDOK);
    EXPECT_TRUE(box->WaitClosed());
}

TEST(Window, InitialLog) {
    auto app = Start();
    auto lines = MemoLines(app->Control(IDC_LOG));
    ASSERT_EQ(lines.size(), 11u);
    auto blanks = [](const std::wstring& s) { return s.find_first_not_of(L' '); };
    EXPECT_EQ(blanks(lines[0]), 29u) << "the banner is preceded by 29 blanks";
    EXPECT_EQ(lines[1], L"");
    EXPECT_EQ(lines[2], L"     本工具为 Dev 汉化版的辅助编译安装工具。适用于 Delphi D7、D2007、");
    EXPECT_EQ(lines[3], L"D2010、DXE - DXE8、D10 - D13。使用前请自行卸载原安装的 Dev 控件。");
    EXPECT_EQ(lines[4], L"     实现功能：");
    EXPECT_EQ(lines[5], L"       1）能自动识别电脑中已安装的 Delphi 各版本以便选择编译安装。");
    EXPECT_EQ(lines[6], L"       2）可同时单选或多选 Delphi 版本进行编译和安装。");
    EXPECT_EQ(lines[7], L"       3）XE2 及以上版本可同时编译 64 位版本...");
    EXPECT_EQ(blanks(lines[8]), 5u) << "the thanks line is preceded by five blanks";
    EXPECT_EQ(lines[10], std::wstring(62, L' '));
}

TEST(Window, TabOrder) {
    auto app = Start();
    Window form = app->Main();
    // Z order is the dialog manager's tab order, inside each container too.
    auto order = [&](const Window& parent, std::initializer_list<int> ids) {
        std::vector<int> seen, want(ids);
        for (const Window& c : parent.Children())
            if (std::find(want.begin(), want.end(), c.Id()) != want.end()) seen.push_back(c.Id());
        return seen == want;
    };
    EXPECT_TRUE(order(form, {IDC_VERSION_LIST, IDC_LOG, IDC_OPTIONS_GROUP, IDC_OPERATIONS_PANEL}));
    EXPECT_TRUE(order(form.Control(IDC_OPTIONS_GROUP),
                      {IDC_CHOOSE_FOLDER, IDC_STOP_ON_ERROR, IDC_SUITE_FOLDER, IDC_ONLY_ERRORS,
                       IDC_CLEAR_LOG, IDC_DELETE_OUTPUT, IDC_WIN64, IDC_CPP_BUILDER, IDC_DEBUG_DCU, IDC_SAVE_LOG,
                       IDC_CHECK_SOURCES}));
    EXPECT_TRUE(order(form.Control(IDC_OPERATIONS_PANEL), {IDC_COMPILE, IDC_INSTALL, IDC_UNINSTALL}));

    // The Tab key walks it, passing over the log (no tab stop) and the
    // disabled options (the C++Builder one: this IDE has none); it starts at
    // the version list.
    const int walk[] = {IDC_VERSION_LIST, IDC_CHOOSE_FOLDER,         IDC_STOP_ON_ERROR,
                        IDC_SUITE_FOLDER,   IDC_CLEAR_LOG,             IDC_DELETE_OUTPUT,
                        IDC_WIN64,          IDC_DEBUG_DCU,      IDC_SAVE_LOG,       IDC_CHECK_SOURCES,               IDC_COMPILE,
                        IDC_INSTALL,   IDC_UNINSTALL,         IDC_VERSION_LIST};
    ASSERT_TRUE(WaitUntil([&] { return app->Focused().Id() == walk[0]; })) << app->Focused().Describe();
    for (size_t i = 1; i < std::size(walk); ++i) {
        Window from = app->Focused();
        ASSERT_TRUE(from.PressKey(VK_TAB));
        EXPECT_TRUE(WaitUntil([&] { return app->Focused().Id() == walk[i]; }))
            << "Tab from " << from.Describe() << " reached " << app->Focused().Describe();
    }
}

// ---- Options and operation state ----------------------------------------------------

TEST(State, IdleOptionsAndControls) {
    auto app = Start();
    EXPECT_FALSE(app->Control(IDC_STOP_ON_ERROR).Checked());
    EXPECT_FALSE(app->Control(IDC_DELETE_OUTPUT).Checked());
    EXPECT_FALSE(app->Control(IDC_WIN64).Checked());
    // Ticked, disabled, and out of the user's reach.
    Window onlyErrors = app->Control(IDC_ONLY_ERRORS);
    EXPECT_TRUE(onlyErrors.Checked());
    EXPECT_FALSE(onlyErrors.OwnEnabled());
    EXPECT_FALSE(onlyErrors.Click());

    // Idle: everything can be used but that one option.
    for (const auto& [id, enabled] : EnabledStates(*app))
        EXPECT_EQ(enabled, id != IDC_ONLY_ERRORS) << app->Control(id).Describe();

    // The free options tick and untick.
    for (int id : {IDC_STOP_ON_ERROR, IDC_DELETE_OUTPUT, IDC_WIN64}) {
        Window box = app->Control(id);
        ASSERT_TRUE(box.Click());
        EXPECT_TRUE(WaitUntil([&] { return box.Checked(); })) << box.Describe();
        ASSERT_TRUE(box.Click());
        EXPECT_TRUE(WaitUntil([&] { return !box.Checked(); })) << box.Describe();
    }
    EXPECT_TRUE(onlyErrors.Checked());
}

TEST(State, ClosingWhenIdleEndsTheProgram) {
    auto app = Start();
    app->Close();
    auto code = app->WaitExit();
    ASSERT_TRUE(code) << "the window did not close";
    EXPECT_EQ(*code, 0u);
}

// Two Kestrunes would share the job files and end each other's compilers:
// a second start shows the running window and ends.
TEST(State, ASecondStartBringsTheRunningWindowToTheFront) {
    auto app = Start();
    HWND main = app->Main().Handle();
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(main) != FALSE; }));

    App second;
    auto code = second.WaitExit(30000);
    ASSERT_TRUE(code) << "the second Kestrune goes on";
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(second.TopWindows().empty());
    EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(main) && ::IsWindowVisible(main); })) << "not restored";
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == main; })) << "not in front";
    EXPECT_TRUE(app->Running());
    EXPECT_TRUE(app->NoDialogFor(500));
}

// A command-line run holds the session's lock while it works: the window
// cannot start then, and says so.
TEST(State, AStartWhileAnotherKestruneWorksWithoutAWindowSaysSoAndEnds) {
    base::UniqueHandle lock(::CreateMutexW(nullptr, TRUE, L"Local\\Kestrune.Session"));
    ASSERT_TRUE(lock);
    App app;
    auto box = app.WaitMessageBox(ui::kStartTimeout);
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(box->Text(), L"Kestrune 已在运行（可能正在命令行中执行操作），请等它结束后再试！");
    EXPECT_EQ(box->Icon(), BoxIcon::Information) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_TRUE(app.TopWindows(L"KestruneWindow").empty());
    ASSERT_TRUE(box->Answer(IDOK));
    auto code = app.WaitExit(20000);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);

    // Once it is free, the window starts.
    ::ReleaseMutex(lock.get());
    lock.reset();
    EXPECT_TRUE(Start());
}

TEST(State, ClosingEndsNoCompilerOfTheUsersAndDeletesNoFile) {
    // A compiler of somebody's, running before the program starts.
    std::wstring dcc = fx::NewTempFolder(L"dcc") + L"DCC32.exe";
    ASSERT_TRUE(::CopyFileW((fx::FixtureBinDir() + L"bds.exe").c_str(), dcc.c_str(), FALSE));
    base::UniqueHandle compiler(fx::Start(L"\"" + dcc + L"\""));
    auto app = Start();
    const auto tempBefore = fx::ListFiles(fx::NewTempFolder(L"probe") + L"..", false);
    ASSERT_EQ(::WaitForSingleObject(compiler.get(), 0), (DWORD)WAIT_TIMEOUT);
    app->Close();
    ASSERT_TRUE(app->WaitExit()) << "the window did not close";
    // The window's destruction clears the job files; a compiler it did not
    // start runs on. No operation ran, so there was no file to delete.
    EXPECT_EQ(::WaitForSingleObject(compiler.get(), 1000), (DWORD)WAIT_TIMEOUT) << "the user's DCC32.exe was ended";
    ::TerminateProcess(compiler.get(), 0);
    EXPECT_TRUE(base::FileExists(dcc));
    EXPECT_EQ(fx::ListFiles(fx::NewTempFolder(L"probe") + L"..", false), tempBefore);
}

// ---- The log ------------------------------------------------------------------------

TEST(Log, DoubleClickAndClearButtonEmptyIt) {
    for (bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "btn_clear" : "double-click");
        auto app = Start();
        Window memo = app->Control(IDC_LOG);
        ASSERT_FALSE(MemoLines(memo).empty());
        ASSERT_TRUE(byButton ? app->Control(IDC_CLEAR_LOG).Click() : memo.DoubleClick());
        EXPECT_TRUE(WaitUntil([&] { return MemoLines(memo).empty(); }));
    }
}

TEST(Log, SaveWithEmptyLogOpensNoDialog) {
    auto app = Start();
    ASSERT_TRUE(app->Control(IDC_CLEAR_LOG).Click());
    ASSERT_TRUE(WaitUntil([&] { return MemoLines(app->Control(IDC_LOG)).empty(); }));
    ASSERT_TRUE(app->Control(IDC_SAVE_LOG).Click());
    ASSERT_TRUE(app->Settle());
    EXPECT_TRUE(app->NoDialogFor(1500));
    EXPECT_EQ(app->Status(IDC_STATUS_BAR).PanelText(0), L"输出信息是空的，没有可保存的内容。");
}

TEST(State, EveryClickIsAnswered) {
    // Two IDEs: none is ticked at the start.
    RegisterIde(L"d7");
    auto app = Start(fx::MakeSuiteTree(L"C:\\kt\\suite"));
    ASSERT_FALSE(app->List(IDC_VERSION_LIST).Checked(0));
    const struct {
        int button;
        const wchar_t* verb;
    } operations[] = {{IDC_COMPILE, L"编译"}, {IDC_INSTALL, L"安装"}, {IDC_UNINSTALL, L"卸载"}};
    for (const auto& op : operations) {
        SCOPED_TRACE(Narrow(op.verb));
        ASSERT_TRUE(app->Control(op.button).Click());
        ASSERT_TRUE(app->Settle());
        EXPECT_TRUE(app->NoDialogFor(300));
        EXPECT_EQ(app->Status(IDC_STATUS_BAR).PanelText(0), L"请先在右侧的版本列表中勾选要" + std::wstring(op.verb) +
                                                               L"的Delphi版本，再点击\"" + op.verb + L"\"。");
        EXPECT_EQ(app->Focused().Id(), IDC_VERSION_LIST);
    }
    // The save says where the file went.
    const std::wstring file = MakeFolder(L"C:\\kt\\out") + L"log.txt";
    SaveLog(*app, file);
    EXPECT_EQ(app->Status(IDC_STATUS_BAR).PanelText(0), L"输出信息已保存到：" + file);
}

TEST(Log, SaveDialogCancelAndSaveInAnsi) {
    auto app = Start();
    std::wstring out = MakeFolder(L"C:\\kt\\out");

    // The dialog as the program sets it up; cancelling it writes nothing.
    ASSERT_TRUE(app->Control(IDC_SAVE_LOG).Click());
    auto dialog = app->WaitSaveDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), L"输出信息保存到");
    EXPECT_EQ(dialog->FileName(), L"Kestrune输出信息.txt");
    dialog->Cancel();
    ASSERT_TRUE(dialog->WaitClosed());

    // An existing file is replaced without a question; the default extension
    // is added.
    WriteBytes(out + L"log.txt", "old contents that are longer than nothing");
    SaveLog(*app, out + L"log");
    EXPECT_TRUE(app->NoDialogFor(500));
    std::wstring text;
    for (const auto& line : MemoLines(app->Control(IDC_LOG))) text += line + L"\r\n";
    std::string bytes = ReadBytes(out + L"log.txt");
    EXPECT_EQ(bytes, base::FromWide(text, 936)) << "every line in code page 936, each ending in CR LF, no BOM";
    EXPECT_EQ(base::ToWide(bytes, 936), text);
}

TEST(Log, SaveWithTextOutside936WritesUtf8) {
    auto app = Start();
    std::wstring out = MakeFolder(L"C:\\kt\\out");
    // The log takes no typing; a line with Korean letters (no form in code
    // page 936) is put into the box directly.
    Window memo = app->Control(IDC_LOG);
    std::wstring text = L"编译 한국어 C:\\Dev\\日本\r\n第二行";
    memo.SetText(text);
    SaveLog(*app, out + L"log.txt");
    EXPECT_EQ(ReadBytes(out + L"log.txt"), "\xEF\xBB\xBF" + base::FromWide(text + L"\r\n", CP_UTF8));
}

TEST(Log, SaveErrorIsReportedAndTheLogStays) {
    auto app = Start();
    std::wstring file = MakeFolder(L"C:\\kt\\out") + L"locked.txt";
    WriteBytes(file, "kept");
    // Held open without sharing, the file cannot be replaced.
    base::UniqueFile lock(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    auto before = MemoLines(app->Control(IDC_LOG));
    SaveLog(*app, file);
    auto box = app->WaitMessageBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(box->Icon(), BoxIcon::Error) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
    EXPECT_FALSE(box->Text().empty());
    ASSERT_TRUE(box->Answer(IDOK));
    ASSERT_TRUE(box->WaitClosed());
    lock.reset();
    EXPECT_EQ(ReadBytes(file), "kept");
    EXPECT_EQ(MemoLines(app->Control(IDC_LOG)), before);
}

// ---- The suite folder box ------------------------------------------------------------

TEST(SuiteFolder, StartFolderDecidesTheBox) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* make;  // made below the folder; ends in "\" for a folder
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"C:\\kt\\suite", L"ExpressLibrary\\", L"C:\\kt\\suite\\"},
        {L"C:\\kt\\plain", nullptr, kDevPathPrompt},
        {L"C:\\", L"ExpressLibrary\\", L"C:\\"},
        {L"C:\\kt\\file", L"ExpressLibrary", kDevPathPrompt},  // a file of that name is no suite
    };
    RegisterIde();
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        std::wstring folder = MakeFolder(c.folder);
        if (c.make) {
            std::wstring made = folder + c.make;
            if (made.back() == L'\\')
                MakeFolder(made);
            else
                WriteBytes(made, "");
        }
        auto app = StartKestrune(folder);
        EXPECT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), c.shown);

        // The check button tells whether the program holds the folder.
        ASSERT_TRUE(app->Control(IDC_CHECK_SOURCES).Click());
        if (std::wstring(c.shown) == kDevPathPrompt) {
            auto box = app->WaitMessageBox();
            ASSERT_TRUE(box) << "no folder to check, so a message is due";
            EXPECT_EQ(box->Text(), L"请重新选择Dev的安装目录...");
            box->Answer(IDOK);
            ASSERT_TRUE(box->WaitClosed());
        } else {
            Window memo = app->Control(IDC_LOG);
            EXPECT_TRUE(WaitUntil([&] {
                auto lines = MemoLines(memo);
                return std::find(lines.begin(), lines.end(), L"正在进行Dev源代码完整性检查...") != lines.end();
            })) << "the check did not run";
        }
    }
}

TEST(State, SourceCheckDisablesTheOperations) {
    // The check does not pump messages; with a tree large enough its search
    // takes a while, and its state can be read from outside meanwhile.
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    std::wstring deep = MakeFolder(suite + L"ExpressBars\\Sources\\deep");
    for (int i = 0; i < 2500; ++i) ::CreateDirectoryW((deep + std::to_wstring(i)).c_str(), nullptr);
    auto app = Start(suite);
    Window group = app->Control(IDC_OPTIONS_GROUP), list = app->Control(IDC_VERSION_LIST);
    Window ops[] = {app->Control(IDC_COMPILE), app->Control(IDC_INSTALL), app->Control(IDC_UNINSTALL)};
    auto running = [&] {
        bool any = group.OwnEnabled() || list.OwnEnabled();
        for (const Window& b : ops) any = any || b.OwnEnabled();
        return !any;
    };

    ASSERT_TRUE(app->Control(IDC_CHECK_SOURCES).Click());
    std::map<int, bool> during;
    // A snapshot counts only when the check still ran once it was taken.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!running()) return false;
            during = EnabledStates(*app);
            return running();
        },
        20000, 1))
        << "the check was never seen running";
    for (const auto& [id, enabled] : during)
        EXPECT_EQ(enabled, id == IDC_LOG) << "during the check: " << app->Control(id).Describe();
    // The group's controls show that they cannot be used (greyed), and the
    // one option that is never enabled stays so.
    EXPECT_FALSE(app->Control(IDC_CLEAR_LOG).OwnEnabled());
    EXPECT_FALSE(app->Control(IDC_ONLY_ERRORS).OwnEnabled());

    ASSERT_TRUE(WaitUntil([&] { return ops[2].OwnEnabled(); }, 60000)) << "the check did not end";
    ASSERT_TRUE(app->Settle());
    for (const auto& [id, enabled] : EnabledStates(*app))
        EXPECT_EQ(enabled, id != IDC_ONLY_ERRORS) << "after the check: " << app->Control(id).Describe();
    EXPECT_TRUE(app->Control(IDC_CLEAR_LOG).OwnEnabled());
    EXPECT_FALSE(app->Control(IDC_ONLY_ERRORS).OwnEnabled());
    auto lines = MemoLines(app->Control(IDC_LOG));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"    您当前的Dev源代码很完整,请放心使用！。");
}

// ---- While an operation runs ---------------------------------------------------------

namespace {

struct Operation : fx::OperationTexts {
    int button;
};
const Operation kCompile{fx::CompileTexts(), IDC_COMPILE};
const Operation kInstall{fx::InstallTexts(), IDC_INSTALL};
const Operation kUnInstall{fx::UninstallTexts(), IDC_UNINSTALL};

// Closing is refused without a word: the window and the program stay.
void ExpectCloseRefused(const App& app) {
    app.Close();
    ASSERT_TRUE(app.Settle());
    EXPECT_TRUE(app.NoDialogFor(300));
    EXPECT_TRUE(app.Running());
    EXPECT_TRUE(app.Main().Visible());
}

}  // namespace

TEST(State, EachOperationLeavesOnlyItsOwnButton) {
    // One app, the three operations one after the other, each stopped during
    // the pause before its job: the suite is not installed for compile and
    // install (which also wants the output tree), then it is, for uninstall.
    fx::FakeIde ide = RegisterIde();
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    fx::MakeCompiledOutput(suite, ide.version);
    auto app = Start(suite);
    for (const Operation& op : {kCompile, kInstall, kUnInstall}) {
        SCOPED_TRACE(Narrow(op.idle));
        if (op.button == IDC_UNINSTALL) fx::MarkSuiteInstalled(ide.version);
        Window button = app->Control(op.button);
        ASSERT_TRUE(button.Click());
        if (op.button != IDC_COMPILE) {
            // Uninstall asks first; install once its plan is made, before it writes.
            auto question = app->WaitMessageBox();
            ASSERT_TRUE(question) << "no confirmation question";
            ASSERT_TRUE(question->Answer(IDOK));
            ASSERT_TRUE(question->WaitClosed());
        }
        ASSERT_TRUE(WaitUntil([&] { return button.Text() == op.running; })) << "did not start: " << button.Describe();

        for (const auto& [id, enabled] : EnabledStates(*app))
            EXPECT_EQ(enabled, id == op.button || id == IDC_LOG) << "running: " << app->Control(id).Describe();
        EXPECT_FALSE(app->Control(IDC_CLEAR_LOG).Click()) << "the group is disabled";
        ExpectCloseRefused(*app);

        // The second click stops it; everything is idle again.
        ASSERT_TRUE(button.Click());
        ASSERT_TRUE(WaitUntil([&] { return button.Text() == op.idle; }));
        ASSERT_TRUE(WaitUntil([&] { return app->Control(IDC_UNINSTALL).Enabled(); }));
        ASSERT_TRUE(app->Settle());
        for (const auto& [id, enabled] : EnabledStates(*app))
            EXPECT_EQ(enabled, id != IDC_ONLY_ERRORS) << "stopped: " << app->Control(id).Describe();
    }
    // The stopped operations still finish their pauses, nested in each
    // other's; a close meanwhile ends the program once they have returned.
    app->Close();
    auto code = app->WaitExit();
    ASSERT_TRUE(code) << "idle again, the window closes";
    EXPECT_EQ(*code, 0u);
}

TEST(State, ProgressBarAndLogDuringACompileJob) {
    fx::FakeIde ide = RegisterIde();
    fx::SetCompilerControls(ide.binDir, {.hang = true});  // the job runs until stopped
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    auto app = Start(suite);
    StatusBar status = app->Status(IDC_STATUS_BAR);
    ASSERT_FALSE(status.bar.Find(IDC_JOB_PROGRESS));
    Window button = app->Control(IDC_COMPILE);
    ASSERT_TRUE(button.Click());

    // The bar has a panel of its own beside the status text, from 0 to 100,
    // at 0 while the compiler hangs in its first package.
    Window bar;
    ASSERT_TRUE(WaitUntil([&] { return (bar = status.bar.Find(IDC_JOB_PROGRESS)).Exists(); }, 30000))
        << "no progress bar";
    EXPECT_EQ(bar.Parent(), status.bar);
    EXPECT_EQ(status.PanelCount(), 3);
    EXPECT_EQ(Rect(bar.Rect()), Rect(status.PanelRect(1)));
    EXPECT_FALSE(status.PanelText(0).empty()) << "the status text stays in sight";
    EXPECT_EQ(ProgressBar{bar}.Range(), std::make_pair(0, 100));
    EXPECT_EQ(ProgressBar{bar}.Position(), 0);
    ASSERT_TRUE(WaitUntil([] { return !fx::FindProcesses(L"DCC32.exe").empty(); }, 30000)) << "no compiler ran";
    ExpectCloseRefused(*app);

    // The log is never disabled: a double-click empties it meanwhile.
    Window memo = app->Control(IDC_LOG);
    ASSERT_FALSE(MemoLines(memo).empty());
    ASSERT_TRUE(memo.DoubleClick());
    EXPECT_TRUE(WaitUntil([&] { return MemoLines(memo).empty(); }));

    ASSERT_TRUE(button.Click());
    EXPECT_TRUE(WaitUntil([&] { return !bar.Exists(); })) << "the bar outlived the job";
    EXPECT_TRUE(WaitUntil([&] { return button.Text() == L"编译"; }));
    EXPECT_TRUE(WaitUntil([] { return fx::FindProcesses(L"DCC32.exe").empty(); }));
}
