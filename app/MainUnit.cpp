/*
 * Builds the main window and holds the program-wide state that its handlers share. CreateForm
 * creates the controls, wires their events and runs FormCreate last; LoadInit then has the job of
 * putting the options and DevPath into a known starting state. Tag and SetStatus together decide
 * which controls can be used, while the captions of the three operation buttons decide whether the
 * window may close. The option flags and DevPath are plain globals kept in step with the controls,
 * so other code can read them without touching the window.
 */
#include "app/MainUnit.h"

#include "app/ControlIds.h"
#include "support/DirectoryExUnit.h"
#include "toolkit/Application.h"
#include "toolkit/Text.h"

// ---- Shared state -------------------------------------------------------
std::wstring DevPath;
std::wstring TempDir;
std::wstring JobFile;
std::wstring CompileBatFile;
std::wstring InstallBatFile;
std::wstring UnInstallBatFile;
std::wstring RegeditExFile;
// This flag and the next mirror two check boxes: LoadInit sets them at the start, and the boxes'
// click handlers update them afterwards.
bool IsStopWhenError = false;
bool IsDeleteBeforeCompile = false;
bool IsCompileStopped = false;
bool IsInstallStopped = false;
bool IsUnInstallStopped = false;
std::vector<std::wstring>* IdePathList = nullptr;
// Null until CreateProgressBar runs for the first time, so test it before use.
tk::ProgressBar* JobProgressBar = nullptr;

TForm1* Form1 = nullptr;

TForm1::TForm1() = default;

// A parent is created before the controls placed on it, since each child is handed its parent's
// address.
void TForm1::CreateForm() {
    Create({.className = KESTRUNE_FORM_CLASS, .caption = L"Kestrune V1.6", .clientWidth = 560, .clientHeight = 304});
    // 0 matches none of the three operation buttons in SetStatus.
    Tag = 0;

    // In tab order; the labels are no tab stops.
    Label2.Create({.parent = this, .text = L"输出信息：", .bounds = {15, 5, 60, 13}, .id = IDC_LABEL2});
    label1.Create({.parent = this, .text = L"选择版本：", .bounds = {439, 5, 60, 13}, .id = IDC_LABEL1});
    CheckListBox1.Create({.parent = this, .bounds = {431, 24, 113, 162}, .id = IDC_CHECKLISTBOX1,
                          .hint = L"鼠标双击自动运行Delphi。"});
    Memo1.Create({.parent = this, .bounds = {8, 24, 417, 162}, .id = IDC_MEMO1, .hint = L"鼠标双击清空信息。",
                  .tabStop = false});

    GroupBox1.Create({.parent = this, .text = L"选项", .bounds = {8, 192, 417, 88}, .id = IDC_GROUPBOX1});
    btn_choosedir.Create({.parent = &GroupBox1, .text = L"...", .bounds = {335, 60, 25, 25}, .id = IDC_BTN_CHOOSEDIR});
    chk_IsStopWhenerror.Create({.parent = &GroupBox1, .text = L"当出现错误时自动终止。", .bounds = {11, 18, 164, 17},
                                .id = IDC_CHK_ISSTOPWHENERROR});
    edt_devpath.Create({.parent = &GroupBox1, .text = DevPathPrompt, .bounds = {9, 62, 321, 21}, .id = IDC_EDT_DEVPATH});
    // Always ticked and never enabled: the log receives error lines only.
    chk_IsOnlyShowError.Create({.parent = &GroupBox1, .text = L"仅显示错误提示信息。", .bounds = {168, 18, 144, 17},
                                .id = IDC_CHK_ISONLYSHOWERROR, .enabled = false, .checked = true});
    btn_clear.Create({.parent = &GroupBox1, .text = L"清空", .bounds = {313, 14, 46, 25}, .id = IDC_BTN_CLEAR,
                      .hint = L"清空输出信息"});
    chk_deletebeforecompile.Create({.parent = &GroupBox1,
                                    .text = L"强制先删除原编译输出再重新编译。（慎重选择！）",
                                    .bounds = {11, 39, 296, 17},
                                    .id = IDC_CHK_DELETEBEFORECOMPILE});
    Button1.Create({.parent = &GroupBox1, .text = L"保存", .bounds = {362, 14, 46, 25}, .id = IDC_BUTTON1,
                    .hint = L"保存输出信息到文件。"});
    Button2.Create({.parent = &GroupBox1, .text = L"检查", .bounds = {363, 60, 45, 25}, .id = IDC_BUTTON2,
                    .hint = L"检查Dev源代码组件的完整些。"});

    Panel1.Create({.parent = this, .bounds = {423, 192, 129, 88}, .id = IDC_PANEL1});
    btn_Compile.Create({.parent = &Panel1, .text = L"编译", .bounds = {8, 5, 113, 25}, .id = IDC_BTN_COMPILE});
    btn_install.Create({.parent = &Panel1, .text = L"安装", .bounds = {8, 34, 113, 25}, .id = IDC_BTN_INSTALL});
    btn_uninstall.Create({.parent = &Panel1, .text = L"卸载", .bounds = {8, 63, 113, 25}, .id = IDC_BTN_UNINSTALL});

    StatusBar1.Create({.parent = this, .bounds = {0, 285, 560, 19}, .id = IDC_STATUSBAR1}, {406, 50});
    StatusBar1.SetPanelText(1, L"Kestrune 开发组");

    Memo1.SetLines({
        std::wstring(29, L' ') + L"Kestrune 开发组 出品",
        L"",
        L"     本工具为 Dev 汉化版的辅助编译安装工具。适用于 Delphi D7、D2007、",
        L"D2010、DXE - DXE5 的 32 位版本。使用前请自行卸载原安装的 Dev 控件。",
        L"     实现功能：",
        L"       1）能自动识别电脑中已安装的 Delphi 各版本以便选择编译安装。",
        L"       2）可同时单选或多选 Delphi 版本进行编译和安装。",
        L"       3）目前仅支持 32 位版本...",
        L"     感谢所有为 Dev 汉化版提供翻译、测试与反馈的朋友们，",
        L"感谢你们的热心帮助与支持！",
        std::wstring(62, L' '),
    });

    SaveDialog1.Title = L"输出信息保存到";
    SaveDialog1.Filter = L"TXT文件|*.txt";
    SaveDialog1.DefaultExt = L".txt";
    SaveDialog1.FileName = L"Kestrune输出信息.txt";

    DosCmd.InputToOutput = true;
    DosCmd.MaxTimeAfterBeginning = 0;
    DosCmd.MaxTimeAfterLastOutput = 0;
    DosCmd.OnNewLine = [this](TDosCommand* s, const std::wstring& l, TOutputType t) { DosCmdNewLine(s, l, t); };

    Memo1.OnDblClick = [this] { Memo1DblClick(); };
    // Shares the handler of a double-click on the log, so both ways of clearing do the same.
    btn_clear.OnClick = [this] { Memo1DblClick(); };
    Button1.OnClick = [this] { Button1Click(); };
    chk_IsStopWhenerror.OnClick = [this] { chk_IsStopWhenerrorClick(); };
    chk_deletebeforecompile.OnClick = [this] { chk_deletebeforecompileClick(); };
    CheckListBox1.OnDblClick = [this] { CheckListBox1DblClick(); };
    btn_choosedir.OnClick = [this] { btn_choosedirClick(); };
    Button2.OnClick = [this] { Button2Click(); };
    btn_Compile.OnClick = [this] { btn_CompileClick(); };
    btn_install.OnClick = [this] { btn_installClick(); };
    btn_uninstall.OnClick = [this] { btn_uninstallClick(); };
    OnShow = [this] { FormShow(); };
    OnCloseQuery = [this] { return FormCloseQuery(); };
    OnDestroy = [this] { FormDestroy(); };

    // Comes last because it may rely on all controls existing and all handlers being attached.
    tk::Guarded([this] { FormCreate(); });
}

// Only stores the number: 1 for compile, 2 for install, 3 for uninstall. The buttons change at the
// next SetStatus call, so set the tag before that.
void TForm1::SetTag(int tag) { Tag = tag; }

// True enables everything. False leaves only the button matching Tag usable: with Tag 2,
// btn_install stays enabled while the lists, options and other two buttons are disabled. With Tag
// 0, false disables all three buttons.
void TForm1::SetStatus(bool tag) {
    GroupBox1.SetEnabled(tag);
    CheckListBox1.SetEnabled(tag);
    btn_Compile.SetEnabled(tag || Tag == 1);
    btn_install.SetEnabled(tag || Tag == 2);
    btn_uninstall.SetEnabled(tag || Tag == 3);
}

void TForm1::ShowMsg(const std::wstring& str) { StatusBar1.SetPanelText(0, str); }

void TForm1::CreateProgressBar() {
    // The bar is created once and reused; every call resets its range and position and fits it
    // again to panel 0, the panel ShowMsg writes to.
    if (!JobProgressBar) {
        JobProgressBar = new tk::ProgressBar();
        JobProgressBar->Create(StatusBar1.Handle(), {}, IDC_JOBPROGRESSBAR);
    }
    JobProgressBar->SetRange(0, 100);
    JobProgressBar->SetStep(1);
    JobProgressBar->SetPosition(0);
    RECT r = StatusBar1.PanelRect(0);
    // PanelRect gives edges while SetBounds takes a size: left 2 and right 404 make a width of
    // 402.
    JobProgressBar->SetBounds({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

bool TForm1::IsChecked() {
    for (int i = 0; i < CheckListBox1.Count(); ++i)
        if (CheckListBox1.Checked(i)) return true;
    return false;
}

// Counts the ticked items from index id to the end; a negative id means the whole list. With items
// 1, 3 and 4 ticked, id 2 gives 2 and id -1 gives 3. An id past the last item gives 0.
int TForm1::GetCheckedCount(int id) {
    int count = 0;
    for (int i = id < 0 ? 0 : id; i < CheckListBox1.Count(); ++i)
        if (CheckListBox1.Checked(i)) ++count;
    return count;
}

void TForm1::LoadInit() {
    chk_IsStopWhenerror.SetChecked(false);
    chk_IsOnlyShowError.SetChecked(true);
    chk_deletebeforecompile.SetChecked(false);
    // Copied explicitly, so the flags are right even if setting a box from code raises no click.
    IsStopWhenError = chk_IsStopWhenerror.Checked();
    IsDeleteBeforeCompile = chk_deletebeforecompile.Checked();

    // The first call returns the size including the terminating null, the second the length
    // without it. For "C:\Dev" that is 7, then 6, so the resize drops the null from the string.
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring cur(n, L'\0');
    cur.resize(::GetCurrentDirectoryW(n, cur.data()));
    DevPath = cur;
    // The folder name is appended directly below, so the path must already end in a backslash.
    DirectoryEx::BackSlash(DevPath);
    // The current directory is taken as the suite folder only if it contains ExpressLibrary.
    // Otherwise DevPath is left empty, which means no folder is known; the prompt in the box is
    // never stored as a path.
    if (tk::DirectoryExists(DevPath + L"ExpressLibrary")) {
        edt_devpath.SetText(DevPath);
        DevPath = edt_devpath.Text();
    } else {
        edt_devpath.SetText(DevPathPrompt);
        DevPath.clear();
    }
}

void TForm1::FormShow() { SetText(L"Kestrune V1.6(专业版)"); }

// The captions serve as the state: closing is refused unless all three buttons show their idle
// text. These strings must stay identical to those in CreateForm, or the window can no longer be
// closed.
bool TForm1::FormCloseQuery() {
    return btn_Compile.Text() == L"编译" && btn_install.Text() == L"安装" && btn_uninstall.Text() == L"卸载";
}

void TForm1::FormDestroy() {
    // A failed cleanup must not let an exception escape while the window is being destroyed.
    try {
        ClearJobFiles();
    } catch (...) {
    }
}

void TForm1::Memo1DblClick() { Memo1.Clear(); }

void TForm1::Button1Click() {
    if (Memo1.Count() == 0) return;
    if (!SaveDialog1.Execute(Handle())) return;
    std::wstring text;
    // Every line gets a line break, the last one included.
    for (const auto& line : Memo1.Lines()) text += line + L"\r\n";
    // The ANSI code page when it can hold every character; otherwise UTF-8
    // with a byte-order mark, so that nothing turns into question marks.
    bool lossy = false;
    std::string bytes = tk::FromWide(text, CP_ACP, &lossy);
    // Converts again from the wide text, because the first result has already lost characters.
    // Chinese text fits code page 936 and stays ANSI there, but under 1252 it takes this path.
    if (lossy) bytes = "\xEF\xBB\xBF" + tk::FromWide(text, CP_UTF8);
    tk::WriteFileBytes(SaveDialog1.FileName, bytes);
}

void TForm1::chk_IsStopWhenerrorClick() { IsStopWhenError = chk_IsStopWhenerror.Checked(); }

void TForm1::chk_deletebeforecompileClick() { IsDeleteBeforeCompile = chk_deletebeforecompile.Checked(); }
