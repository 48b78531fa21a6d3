// The three operations: their profiles, per-version pre-checks and values.
#include <cmath>

#include "app/MainUnit.h"
#include "environment/DelphiVersionUnit.h"
#include "environment/IdeDiscovery.h"
#include "jobs/OperationProfile.h"
#include "jobs/ScriptJob.h"
#include "support/DirectoryExUnit.h"
#include "toolkit/Application.h"
#include "toolkit/Text.h"

static const wchar_t kFound[] = L"系统检测发现Dev的";
static const wchar_t kInstalledAlready[] = L"版本已经安装！！";
static const wchar_t kHintUninstallFirst[] = L"如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试。";
static const wchar_t kHintOtherwise[] = L"如其他方法安装的，请自行卸载完毕后再试。";
static const wchar_t kSkipQuestion[] =
    L"请问：是否忽略此版本安装继续安装下一个选择的版本？\r\n  是 - 继续安装下一个版本。\r\n  否 - 停止安装返回。";

static std::wstring WithoutBackSlash(std::wstring path) {
    DirectoryEx::NoBackSlash(path);
    return path;
}

// The folder a version's compile fills: Library\<Ver>, with \Win32 from BDS 16 on.
static std::wstring OutputRoot(const std::wstring& version) {
    std::wstring root = DevPath;
    DirectoryEx::BackSlash(root);
    root += LibraryDirName + L"\\" + DelphiVersion::PackageSuffix(version);
    if (DelphiVersion::HasPlatformLevel(version)) root += L"\\" + PlatformName;
    return root;
}

static std::wstring RadStudioNum(const std::wstring& version) {
    return DelphiVersion::GetRADStudioNum(DelphiVersion::GetVersionNameEnum(version));
}

// "9.0" to "9", read with a decimal point whatever the user's number format.
static std::wstring WholeNumber(const std::wstring& number) {
    double value = 0;
    size_t i = 0;
    for (; i < number.size() && number[i] >= L'0' && number[i] <= L'9'; ++i) value = value * 10 + (number[i] - L'0');
    if (i < number.size() && number[i] == L'.') {
        double scale = 0.1;
        for (++i; i < number.size() && number[i] >= L'0' && number[i] <= L'9'; ++i, scale /= 10)
            value += (number[i] - L'0') * scale;
    }
    return std::to_wstring((long long)std::llround(value));
}

// ---- Compile --------------------------------------------------------------

static PreCheck PrepareCompile(TForm1& form, int index, const std::wstring& v, ReplaceList& placeholders,
                               ReplaceList& rewrites) {
    const std::wstring ver = DelphiVersion::PackageSuffix(v);
    const std::wstring radWhole = WholeNumber(RadStudioNum(v));
    std::wstring ideFolder = tk::Trim((*IdePathList)[index]);
    DirectoryEx::BackSlash(ideFolder);
    const std::wstring compiler = ideFolder + DccExeName;
    const std::wstring suite = WithoutBackSlash(DevPath);
    DirectoryEx::BackSlash(DevPath);

    if (IsSuiteInstalled(v)) {
        tk::Application::MessageBox(std::wstring(kFound) + v + kInstalledAlready + L"\r\n" + kHintUninstallFirst +
                                        L"\r\n" + kHintOtherwise,
                                    L"警告", MB_OK | MB_ICONINFORMATION);
        IsCompileStopped = true;
        return PreCheck::EndLoop;
    }
    if (IsDeleteBeforeCompile) {
        const std::wstring output = OutputRoot(v);
        if (tk::DirectoryExists(output) && !DirectoryEx::DeletePath(output)) {
            tk::Application::MessageBox(L"删除目录" + output + L"失败!！", L"信息", MB_OK | MB_ICONINFORMATION);
            IsCompileStopped = true;
            return PreCheck::EndLoop;
        }
    }
    // The script maps the suite to w: and unmaps it at its end: a w: that
    // shows another folder would be built into, and its mapping removed.
    if (!BuildDriveUsable(suite)) {
        const std::wstring target = BuildDriveTarget();
        const std::wstring message = L"驱动器 W: 已被占用" + (target.empty() ? L"" : L"（" + target + L"）") +
                                     L"，编译需要用 W: 映射Dev源代码目录。请先释放 W: 后再试！";
        form.ShowMsg(message);
        form.Memo1.Add(message);
        IsCompileStopped = true;
        return PreCheck::EndLoop;
    }
    placeholders = {{L"%1", ver}, {L"%2", radWhole}, {L"%3", compiler}, {L"%4", suite}, {L"%5", PlatformName}};
    return PreCheck::GoOn;
}

const OperationProfile& CompileProfile() {
    static const OperationProfile profile{
        .tag = 1,
        .button = &TForm1::btn_Compile,
        .idleCaption = L"编译",
        .stopCaption = L"终止编译",
        .stopFlag = &IsCompileStopped,
        .stop = &TForm1::StopCompile,
        .userStopMessage = L"编译工作已被用户确认终止!!",
        .scriptSlot = &CompileBatFile,
        .resource = L"rc_Compile",
        .headerPrefix = L"正在编译Dev的",
        .successSuffix = L"版本已成功编译！！",
        .completionMessage = L"编译工作全部完成谢谢合作！",
        .focusAfter = &TForm1::btn_install,
        .pathPlaceholders = {L"%3", L"%4"},
        .prepare = PrepareCompile,
    };
    return profile;
}

// ---- Install and uninstall --------------------------------------------------

// Writes the registry edit tool beside the scripts; false ends the click.
static bool WriteRegeditEx(TForm1&) {
    JobFile = TempDir + L"RegeditEx.exe";
    try {
        tk::WriteFileBytes(JobFile, LoadResourceBytes(L"rc_RegeditEx"));
    } catch (...) {
        tk::Application::MessageBox(L"释放RegeditEx.exe文件意外错误！！", L"信息", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!tk::FileExists(JobFile)) {
        tk::Application::MessageBox(L"安装必须的RegeditEx.exe文件未找到错误！！", L"信息", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    RegeditExFile = JobFile;
    return true;
}

static void RegistryValues(const std::wstring& v, ReplaceList& placeholders, ReplaceList& rewrites) {
    placeholders = {{L"%1", DelphiVersion::PackageSuffix(v)},
                    {L"%2", RadStudioNum(v)},
                    {L"%3", WithoutBackSlash(DevPath)},
                    {L"%4", PlatformName}};
    if (v == L"d7" || v == L"d2007" || v == L"d2010")
        rewrites = {{L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\", DelphiVersion::ScriptRegistryRoot(v)}};
}

// The plain warning when no ticked version follows, else the question
// whether to go on with the next one.
static PreCheck WarnOrAsk(TForm1& form, int index, const std::wstring& firstLine, const std::wstring& plainRest,
                          const std::wstring& questionRest, UINT plainIcon) {
    if (form.GetCheckedCount(index) < 2) {
        tk::Application::MessageBox(firstLine + plainRest, L"警告", MB_OK | plainIcon);
        return PreCheck::EndLoop;
    }
    int answer = tk::Application::MessageBox(firstLine + questionRest + L"\r\n" + kSkipQuestion, L"警告",
                                             MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return answer == IDYES ? PreCheck::Skip : PreCheck::EndLoop;
}

static PreCheck PrepareInstall(TForm1& form, int index, const std::wstring& v, ReplaceList& placeholders,
                               ReplaceList& rewrites) {
    if (!tk::DirectoryExists(OutputRoot(v))) {
        std::wstring first = std::wstring(kFound) + v + L"版本未编译。请点击\"编译\"按钮编译后再试！！";
        return WarnOrAsk(form, index, first, L"", L"", MB_ICONINFORMATION);
    }
    if (IsSuiteInstalled(v)) {
        std::wstring first = std::wstring(kFound) + v + kInstalledAlready;
        return WarnOrAsk(form, index, first, std::wstring(L"\r\n") + kHintUninstallFirst + L"\r\n" + kHintOtherwise,
                         L"\r\n如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试；如其他方法安装的，请自行卸载完毕后再试。",
                         MB_ICONINFORMATION);
    }
    RegistryValues(v, placeholders, rewrites);
    return PreCheck::GoOn;
}

static PreCheck PrepareUnInstall(TForm1& form, int index, const std::wstring& v, ReplaceList& placeholders,
                                 ReplaceList& rewrites) {
    if (!IsSuiteInstalled(v)) {
        tk::Application::MessageBox(std::wstring(kFound) + v + L"版本未安装，无需卸载！！", L"信息",
                                    MB_OK | MB_ICONINFORMATION);
        return PreCheck::Skip;
    }
    RegistryValues(v, placeholders, rewrites);
    return PreCheck::GoOn;
}

static bool ConfirmUnInstall(TForm1& form) {
    if (form.btn_uninstall.Text() != L"卸载") return true;
    return tk::Application::MessageBox(L"请您确认是否卸载已安装的Dev控件？", L"卸载",
                                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}

const OperationProfile& InstallProfile() {
    static const OperationProfile profile{
        .tag = 2,
        .button = &TForm1::btn_install,
        .idleCaption = L"安装",
        .stopCaption = L"终止安装",
        .stopFlag = &IsInstallStopped,
        .stop = &TForm1::StopInstall,
        .userStopMessage = L"安装工作已被用户确认终止!!",
        .scriptSlot = &InstallBatFile,
        .resource = L"rc_Install",
        .headerPrefix = L"正在安装Dev的",
        .successSuffix = L"版本已成功安装！！",
        .completionMessage = L"安装工作全部完成谢谢合作！",
        .focusAfter = &TForm1::btn_install,
        .pathPlaceholders = {L"%3"},
        .startStep = WriteRegeditEx,
        .prepare = PrepareInstall,
    };
    return profile;
}

const OperationProfile& UnInstallProfile() {
    static const OperationProfile profile{
        .tag = 3,
        .button = &TForm1::btn_uninstall,
        .idleCaption = L"卸载",
        .stopCaption = L"终止卸载",
        .stopFlag = &IsUnInstallStopped,
        .stop = &TForm1::StopUnInstall,
        .userStopMessage = L"卸载工作已被用户确认终止!!",
        .scriptSlot = &UnInstallBatFile,
        .resource = L"rc_UnInstall",
        .headerPrefix = L"正在卸载Dev的",
        .successSuffix = L"版本已成功卸载！！",
        .completionMessage = L"卸载工作全部完成谢谢合作！",
        .focusAfter = &TForm1::btn_uninstall,
        .pathPlaceholders = {L"%3"},
        .confirm = ConfirmUnInstall,
        .startStep = WriteRegeditEx,
        .prepare = PrepareUnInstall,
    };
    return profile;
}

void TForm1::btn_CompileClick() { RunOperation(CompileProfile()); }
void TForm1::btn_installClick() { RunOperation(InstallProfile()); }
void TForm1::btn_uninstallClick() { RunOperation(UnInstallProfile()); }
