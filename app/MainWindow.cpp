#include "app/MainWindow.h"

#include <algorithm>

#include "app/ControlIds.h"
#include "KestruneVersion.h"
#include "environment/DelphiVersion.h"
#include "files/Folders.h"
#include "processes/Processes.h"
#include "jobs/FrontDoor.h"
#include "jobs/ProgramFacts.h"
#include "toolkit/Application.h"
#include "base/Text.h"

namespace {

const wchar_t kRunningPrompt[] =
    L"已检测到有Delphi正在运行中,请您选择：\r\n"
    L"是    - 系统自动结束Delphi进程后继续运行本程序。\r\n"
    L"否    - 忽略此警告继续运行本程序。\r\n"
    L"取消 - 退出系统。";
const wchar_t kNoIdeFound[] = L"经检测发现您电脑中未安装有Delphi系统。系统将自动退出！";
const wchar_t kCaption[] = L"Kestrune V" KESTRUNE_CAPTION_VERSION_TEXT;
const wchar_t kWelcome[] = L" 欢迎使用！如您在使用中发现问题请加入右侧的QQ群与我们联系。";

// Columns of a text in the log's font: a Chinese character is two.
size_t Columns(const std::wstring& text) {
    size_t n = 0;
    for (wchar_t c : text) n += c >= 0x2E80 ? 2 : 1;
    return n;
}

// The welcome's sentence of the versions it serves, in two lines: the first
// ends after the last version that still fits its width.
std::vector<std::wstring> WelcomeLines(const std::wstring& versions) {
    constexpr size_t kWidth = 72;
    const std::wstring first = L"     本工具为 Dev 汉化版的辅助编译安装工具。适用于 Delphi ";
    const std::wstring text = versions + L"。使用前请自行卸载原安装的 Dev 控件。";
    size_t split = 0;
    for (size_t at = text.find(L'、'); at != std::wstring::npos && at < versions.size(); at = text.find(L'、', at + 1)) {
        if (Columns(first + text.substr(0, at + 1)) > kWidth) break;
        split = at + 1;
    }
    return {first + text.substr(0, split), text.substr(split)};
}

}  // namespace

MainWindow::MainWindow()
    : events_({*this, log, statusBar, versionList, ides_, optionsGroup, {&compileButton, &installButton, &uninstallButton}}),
      loggedEvents_(events_, OperationLog::DefaultFolder()),
      summaryEvents_(loggedEvents_),
      engine_(summaryEvents_, Folders::TempFolder()) {
    // The screen shows only error lines; the file is what one attaches to
    // a question, with everything the compilers said.
    loggedEvents_.KeepOutputInFile(true);
}

// The window goes while everything its handlers use is still here.
MainWindow::~MainWindow() { Destroy(); }

bool MainWindow::Create() {
    CreateControls();
    bool goOn = true;
    tk::Guarded([&] { goOn = LookAtMachine(); });
    if (!goOn) return false;
    // Where the user left it, on a monitor that is still there.
    const KeptWindow kept = keptSettings_.ReadWindow();
    if (kept.known) PlaceAt(kept.restored, kept.maximized);
    // Only a window that was started clears job files when it goes.
    OnDestroy = [this] { engine_.ClearJobFiles(); };
    return true;
}

void MainWindow::KeepPlace() {
    RECT restored;
    bool maximized = false;
    Placement(restored, maximized);
    keptSettings_.WriteWindow(restored, maximized);
}

void MainWindow::ShowAbout() {
    std::wstring text;
    for (const auto& line : facts::AboutLines()) text += (text.empty() ? L"" : L"\r\n") + line;
    tk::Application::MessageBox(text, L"关于 Kestrune", MB_OK | MB_ICONINFORMATION);
}

void MainWindow::CreateControls() {
    tk::Form::Create({.className = KESTRUNE_FORM_CLASS, .caption = kCaption, .clientWidth = 560, .clientHeight = 325});

    // In tab order; the labels are no tab stops.
    logLabel.Create({.parent = this, .text = L"输出信息：", .bounds = {15, 5, 60, 13}, .id = IDC_LOG_LABEL});
    // A window made larger gives the room to the log (wider and taller) and
    // to the version list (taller); the rest keeps to the bottom and right.
    versionsLabel.Create({.parent = this, .text = L"选择版本：", .bounds = {439, 5, 60, 13}, .id = IDC_VERSIONS_LABEL,
                          .anchors = tk::kAnchorTop | tk::kAnchorRight});
    versionList.Create({.parent = this, .bounds = {431, 24, 113, 162}, .id = IDC_VERSION_LIST,
                          .hint = L"鼠标双击自动运行Delphi。",
                          .anchors = tk::kAnchorTop | tk::kAnchorRight | tk::kAnchorBottom});
    log.Create({.parent = this, .bounds = {8, 24, 417, 162}, .id = IDC_LOG, .hint = L"鼠标双击清空信息。",
                  .tabStop = false, .anchors = tk::kAnchorAll});

    optionsGroup.Create({.parent = this, .text = L"选项", .bounds = {8, 192, 417, 109}, .id = IDC_OPTIONS_GROUP,
                         .anchors = tk::kAnchorLeft | tk::kAnchorBottom});
    chooseFolderButton.Create({.parent = &optionsGroup, .text = L"...", .bounds = {335, 81, 25, 25}, .id = IDC_CHOOSE_FOLDER});
    stopOnErrorCheck.Create({.parent = &optionsGroup, .text = L"当出现错误时自动终止。", .bounds = {11, 18, 157, 17},
                                .id = IDC_STOP_ON_ERROR});
    suiteFolderEdit.Create({.parent = &optionsGroup, .text = SuiteFolderPrompt, .bounds = {9, 83, 321, 21}, .id = IDC_SUITE_FOLDER});
    // Always ticked and never enabled: the log receives error lines only.
    onlyErrorsCheck.Create({.parent = &optionsGroup, .text = L"仅显示错误提示信息。", .bounds = {168, 18, 144, 17},
                                .id = IDC_ONLY_ERRORS, .enabled = false, .checked = true});
    clearLogButton.Create({.parent = &optionsGroup, .text = L"清空", .bounds = {313, 14, 46, 25}, .id = IDC_CLEAR_LOG,
                      .hint = L"清空输出信息"});
    deleteOutputCheck.Create({.parent = &optionsGroup,
                                    .text = L"强制先删除原编译输出再重新编译。（慎重选择！）",
                                    .bounds = {11, 39, 296, 17},
                                    .id = IDC_DELETE_OUTPUT});
    // Beside the option above, below the two buttons: the group's free corner.
    win64Check.Create({.parent = &optionsGroup, .text = L"同时编译64位", .bounds = {311, 41, 97, 17},
                       .id = IDC_WIN64, .hint = L"XE2及以上版本同时编译、安装和卸载64位(Win64)运行期包。"});
    // A row of their own, in the columns of the first row's check boxes.
    cppBuilderCheck.Create({.parent = &optionsGroup, .text = L"同时生成C++Builder文件", .bounds = {11, 60, 157, 17},
                            .id = IDC_CPP_BUILDER,
                            .hint = L"带C++Builder的IDE：每个包同时生成.hpp、.bpi和.lib文件，安装时加入C++的包含路径和库路径。"});
    debugDcuCheck.Create({.parent = &optionsGroup, .text = L"同时编译调试版DCU", .bounds = {168, 60, 144, 17},
                          .id = IDC_DEBUG_DCU,
                          .hint = L"另编译一份带调试信息的DCU到单独的目录，安装时加入\"Debug DCU Path\"。"});
    saveLogButton.Create({.parent = &optionsGroup, .text = L"保存", .bounds = {362, 14, 46, 25}, .id = IDC_SAVE_LOG,
                    .hint = L"保存输出信息到文件。"});
    checkSourcesButton.Create({.parent = &optionsGroup, .text = L"检查", .bounds = {363, 81, 45, 25}, .id = IDC_CHECK_SOURCES,
                    .hint = L"检查Dev源代码组件的完整性。"});

    operationsPanel.Create({.parent = this, .bounds = {425, 192, 127, 109}, .id = IDC_OPERATIONS_PANEL,
                            .anchors = tk::kAnchorRight | tk::kAnchorBottom});
    compileButton.Create({.parent = &operationsPanel, .text = L"编译", .bounds = {6, 5, 113, 25}, .id = IDC_COMPILE});
    installButton.Create({.parent = &operationsPanel, .text = L"安装", .bounds = {6, 34, 113, 25}, .id = IDC_INSTALL});
    uninstallButton.Create({.parent = &operationsPanel, .text = L"卸载", .bounds = {6, 63, 113, 25}, .id = IDC_UNINSTALL});

    statusBar.Create({.parent = this, .bounds = {0, 306, 560, 19}, .id = IDC_STATUS_BAR,
                      .anchors = tk::kAnchorLeft | tk::kAnchorRight | tk::kAnchorBottom},
                     {406, 50});
    statusBar.SetPanelText(1, L"Kestrune 开发组");

    const std::vector<std::wstring> welcome = WelcomeLines(DelphiVersion::SupportedVersionsText());
    log.SetLines({
        std::wstring(29, L' ') + L"Kestrune 开发组 出品",
        L"",
        welcome[0],
        welcome[1],
        L"     实现功能：",
        L"       1）能自动识别电脑中已安装的 Delphi 各版本以便选择编译安装。",
        L"       2）可同时单选或多选 Delphi 版本进行编译和安装。",
        L"       3）XE2 及以上版本可同时编译 64 位版本...",
        L"     感谢所有为 Dev 汉化版提供翻译、测试与反馈的朋友们，",
        L"感谢你们的热心帮助与支持！",
        std::wstring(62, L' '),
    });

    saveLogDialog.Title = L"输出信息保存到";
    saveLogDialog.Filter = L"TXT文件|*.txt";
    saveLogDialog.DefaultExt = L".txt";
    saveLogDialog.FileName = L"Kestrune输出信息.txt";

    log.OnDblClick = [this] { ClearLog(); };
    clearLogButton.OnClick = [this] { ClearLog(); };
    saveLogButton.OnClick = [this] { SaveLog(); };
    stopOnErrorCheck.OnClick = [this] { OptionTicked(); };
    deleteOutputCheck.OnClick = [this] { OptionTicked(); };
    win64Check.OnClick = [this] { OptionTicked(); };
    cppBuilderCheck.OnClick = [this] { OptionTicked(); };
    debugDcuCheck.OnClick = [this] { OptionTicked(); };
    versionList.OnDblClick = [this] { LaunchSelectedIde(); };
    chooseFolderButton.OnClick = [this] { ChooseSuiteFolder(); };
    checkSourcesButton.OnClick = [this] { CheckSources(); };
    compileButton.OnClick = [this] { OperationClicked(OperationKind::Compile); };
    installButton.OnClick = [this] { OperationClicked(OperationKind::Install); };
    uninstallButton.OnClick = [this] { OperationClicked(OperationKind::Uninstall); };
    OnShow = [this] { SetText(std::wstring(kCaption) + L"(专业版)"); };
    AddSystemMenuItem(L"关于 Kestrune(&A)...", [this] { ShowAbout(); });
    OnCloseQuery = [this] { return engine_.Running() == nullptr; };
}

bool MainWindow::LookAtMachine() {
    // An operation of an earlier start that never ended (Kestrune killed):
    // what it was and how to set it right. Its processes ended with it.
    std::wstring cutShort;
    for (const std::wstring& line : frontdoor::TakeCutShortNote()) cutShort += (cutShort.empty() ? L"" : L"\r\n") + line;
    if (!cutShort.empty()) tk::Application::MessageBox(cutShort, L"警告", MB_OK | MB_ICONWARNING);
    // Only the IDEs installed here are asked about and ended, by their
    // whole path: a program of the same name elsewhere is not ours to end.
    std::wstring damaged;
    std::vector<InstalledIde> found = FindInstalledIdes(damaged);
    std::vector<std::wstring> ended;
    if (const std::vector<RunningIde> running = FindRunningIdes(found); !running.empty()) {
        int answer = tk::Application::MessageBox(kRunningPrompt, L"警告", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
        if (answer == IDYES)
            for (const EndedIde& e : EndRunningIdes(running)) ended.push_back(e.text);
        else if (answer != IDNO)
            return false;  // before the window is ever shown
    }

    InitOptionsAndSuiteFolder();
    ShowStatus(kWelcome);
    for (const auto& line : ended) log.Add(line);

    versionList.Clear();
    ides_ = std::move(found);
    for (const auto& ide : ides_) versionList.Add(IdeListText(ide));
    // Reported once, after every version had its look: a damaged entry hides
    // no IDE that is installed correctly.
    if (!damaged.empty()) tk::Application::ShowError(damaged);

    OfferCppBuilder();
    if (ides_.empty()) {
        tk::Application::MessageBox(kNoIdeFound, L"信息", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (ides_.size() == 1) {
        versionList.SetItemIndex(0);
        versionList.SetChecked(0, true);
    }
    return true;
}

void MainWindow::InitOptionsAndSuiteFolder() {
    stopOnErrorCheck.SetChecked(false);
    onlyErrorsCheck.SetChecked(true);
    deleteOutputCheck.SetChecked(false);
    win64Check.SetChecked(false);
    cppBuilderCheck.SetChecked(false);
    debugDcuCheck.SetChecked(false);
    OptionsChanged();

    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(n, L'\0');
    current.resize(::GetCurrentDirectoryW(n, current.data()));
    SuiteFolder candidate(current);
    if (candidate.IsValid()) {
        suite_ = candidate;
        suiteFolderEdit.SetText(suite_.Path());
    } else {
        suite_.Clear();
        suiteFolderEdit.SetText(SuiteFolderPrompt);
        OfferKeptSettings();
    }
}

void MainWindow::OfferKeptSettings() {
    const KeptSettings kept = keptSettings_.Read();
    stopOnErrorCheck.SetChecked(kept.stopOnError);
    deleteOutputCheck.SetChecked(kept.deleteBeforeCompile);
    win64Check.SetChecked(kept.win64);
    cppBuilderCheck.SetChecked(kept.cppBuilder);
    debugDcuCheck.SetChecked(kept.debugDcu);
    OptionsChanged();
    if (kept.suiteFolder.empty()) return;
    SuiteFolder candidate(kept.suiteFolder);
    if (!candidate.IsValid()) {
        keptSettings_.ForgetSuiteFolder();
        return;
    }
    suite_ = candidate;
    suiteFolderEdit.SetText(suite_.Path());
}

void MainWindow::ShowStatus(const std::wstring& text) { statusBar.SetPanelText(0, text); }

std::vector<SelectedIde> MainWindow::SelectedIdes() {
    std::vector<SelectedIde> selected;
    for (int i = 0; i < versionList.Count() && i < (int)ides_.size(); ++i)
        if (versionList.Checked(i)) selected.push_back({ides_[i]});
    return selected;
}

bool MainWindow::EnsureSuiteFolderValid() {
    if (suite_.IsValid()) return true;
    tk::Application::MessageBox(L"请重新选择Dev的安装目录...", L"信息", MB_OK | MB_ICONINFORMATION);
    suiteFolderEdit.SetText(SuiteFolderPrompt);
    chooseFolderButton.SetFocus();
    return false;
}

// ---- Handlers ----------------------------------------------------------------

void MainWindow::ClearLog() { log.Clear(); }

void MainWindow::SaveLog() {
    if (log.Count() == 0) {
        ShowStatus(L"输出信息是空的，没有可保存的内容。");
        return;
    }
    if (!saveLogDialog.Execute(Handle())) return;
    std::wstring text;
    for (const auto& line : log.Lines()) text += line + L"\r\n";
    // The ANSI code page when it can hold every character; otherwise UTF-8
    // with a byte-order mark, so that nothing turns into question marks.
    bool lossy = false;
    std::string bytes = base::FromWide(text, CP_ACP, &lossy);
    if (lossy) bytes = "\xEF\xBB\xBF" + base::FromWide(text, CP_UTF8);
    base::WriteFileBytes(saveLogDialog.FileName, bytes);
    ShowStatus(L"输出信息已保存到：" + saveLogDialog.FileName);
}

void MainWindow::OptionsChanged() {
    options_.stopOnError = stopOnErrorCheck.Checked();
    options_.deleteBeforeCompile = deleteOutputCheck.Checked();
    options_.win64 = win64Check.Checked();
    options_.cppBuilder = cppBuilderCheck.Checked() && cppBuilderCheck.Enabled();
    options_.debugDcu = debugDcuCheck.Checked();
}

void MainWindow::OfferCppBuilder() {
    const bool any = std::any_of(ides_.begin(), ides_.end(), [](const InstalledIde& ide) { return ide.hasCppBuilder; });
    // Not offered where no IDE could follow it.
    cppBuilderCheck.SetEnabled(any);
    if (!any) cppBuilderCheck.SetChecked(false);
    OptionsChanged();
}

void MainWindow::OptionTicked() {
    OptionsChanged();
    RunOptions kept = options_;
    // Not offered: the kept choice waits for an IDE with C++Builder.
    if (!cppBuilderCheck.Enabled()) kept.cppBuilder = keptSettings_.Read().cppBuilder;
    keptSettings_.WriteOptions(kept);
}

void MainWindow::LaunchSelectedIde() {
    int index = versionList.ItemIndex();
    // A double-click beside the items selects nothing: there is no IDE to start.
    if (index < 0 || index >= (int)ides_.size()) return;
    DelphiVersion::RunBds(IdeExecutable(ides_[index]));
}

void MainWindow::CheckSources() {
    if (!EnsureSuiteFolderValid()) return;
    events_.SetControlsIdle(false);
    // An error on the way still gives the window back to the user.
    base::ScopeExit enableAgain([this] { events_.SetControlsIdle(true); });
    CheckSourceTree(suite_, [this](const std::wstring& line) { log.Add(line); });
}

void MainWindow::ChooseSuiteFolder() {
    // Owned by this window, so that the window waits for the choice: no
    // operation starts meanwhile with another folder than the one chosen.
    std::wstring chosen = tk::BrowseFolder(Handle(), L"请选择要Dev的安装目录", Processes::GetSelfPath());
    if (chosen.empty()) return;
    suite_.Set(chosen);
    suiteFolderEdit.SetText(suite_.Path());
    // Only a suite folder is kept: a mistaken choice does not lose the one
    // kept before.
    if (suite_.IsValid()) keptSettings_.WriteSuiteFolder(suite_.Path());
    engine_.ClearJobFiles();
}

void MainWindow::OperationClicked(OperationKind kind) {
    const Operation& operation = OperationFor(kind);
    // While it runs, an operation's button is its stop button.
    if (engine_.Running()) {
        if (engine_.Running() == &operation) engine_.StopByUser();
        return;
    }
    if (!EnsureSuiteFolderValid()) return;
    JobRequest request{suite_, SelectedIdes(), options_};
    if (request.ides.empty()) {
        ShowStatus(L"请先在右侧的版本列表中勾选要" + operation.idleCaption + L"的Delphi版本，再点击\"" +
                   operation.idleCaption + L"\"。");
        versionList.SetFocus();
        return;
    }
    if (!IdeGuardPasses(operation, request.ides)) return;
    // Set by hand in the kept settings: read at each click.
    request.options.jobs = keptSettings_.Read().jobs;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    loggedEvents_.SetHeader(facts::RunHeader(operation.idleCaption, request, now));
    engine_.Start(operation, request);
}

// A running IDE holds the packages an operation writes and writes its
// settings back when it closes: asked before every operation, as at the
// start, naming what runs.
bool MainWindow::IdeGuardPasses(const Operation& operation, const std::vector<SelectedIde>& ticked) {
    std::vector<InstalledIde> ides;
    for (const auto& s : ticked) ides.push_back(s.ide);
    const std::vector<RunningIde> running = FindRunningIdes(ides);
    if (running.empty()) return true;
    std::wstring names;
    for (const auto& ide : running) names += (names.empty() ? L"" : L"、") + ide.Name();
    const std::wstring& verb = operation.idleCaption;
    const int answer = tk::Application::MessageBox(
        L"已检测到有Delphi正在运行中：" + names + L"。\r\n运行中的Delphi会占用控件包，退出时还会写回它的注册表设置，请您选择：\r\n"
        L"是 - 系统自动结束Delphi进程后继续" + verb + L"。\r\n否 - 不" + verb + L"，返回。",
        L"警告", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDYES) {
        bool allEnded = true;
        for (const EndedIde& e : EndRunningIdes(running)) {
            log.Add(e.text);
            allEnded = allEnded && e.ended;
        }
        if (allEnded) return true;
        ShowStatus(L"无法结束正在运行的Delphi，" + verb + L"未进行。");
        return false;
    }
    ShowStatus(L"Delphi正在运行，" + verb + L"未进行：请关闭" + names + L"后再试。");
    return false;
}
