// The three operations: their table rows, per-version pre-checks and values.
#include "jobs/Operations.h"

#include <cmath>

#include "environment/DelphiVersion.h"
#include "environment/SuiteRegistration.h"
#include "support/DirectoryEx.h"
#include "support/RegistryBackup.h"
#include "toolkit/Text.h"

namespace {

const wchar_t kFound[] = L"系统检测发现Dev的";
const wchar_t kInstalledAlready[] = L"版本已经安装！！";
const wchar_t kHintUninstallFirst[] = L"如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试。";
const wchar_t kHintOtherwise[] = L"如其他方法安装的，请自行卸载完毕后再试。";
const wchar_t kSkipQuestion[] =
    L"请问：是否忽略此版本安装继续安装下一个选择的版本？\r\n  是 - 继续安装下一个版本。\r\n  否 - 停止安装返回。";

// The folder a version's compile fills: Library\<Ver>, with \Win32 from BDS 16 on.
std::wstring OutputRoot(const SuiteFolder& suite, const std::wstring& version) {
    std::wstring root = suite.Path() + LibraryDirName + L"\\" + DelphiVersion::PackageSuffix(version);
    if (DelphiVersion::HasPlatformLevel(version)) root += L"\\" + PlatformName;
    return root;
}

std::wstring RadStudioNum(const std::wstring& version) {
    return DelphiVersion::GetRADStudioNum(DelphiVersion::GetVersionNameEnum(version));
}

// "9.0" to "9", read with a decimal point whatever the user's number format.
std::wstring WholeNumber(const std::wstring& number) {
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

PreCheck PrepareCompile(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    std::wstring ideFolder = tk::Trim(job.ide.folder);
    DirectoryEx::BackSlash(ideFolder);

    if (IsSuiteInstalled(v)) {
        job.events.Tell(std::wstring(kFound) + v + kInstalledAlready + L"\r\n" + kHintUninstallFirst + L"\r\n" +
                            kHintOtherwise,
                        L"警告", MB_ICONINFORMATION);
        return PreCheck::Refuse;
    }
    // The script maps the suite to w: and unmaps it at its end: a w: that
    // shows another folder would be built into, and its mapping removed.
    if (!BuildDriveUsable(job.suite.WithoutBackSlash())) {
        const std::wstring target = BuildDriveTarget();
        const std::wstring message = L"驱动器 W: 已被占用" + (target.empty() ? L"" : L"（" + target + L"）") +
                                     L"，编译需要用 W: 映射Dev源代码目录。请先释放 W: 后再试！";
        job.events.Status(message);
        job.events.Log(message);
        return PreCheck::Refuse;
    }
    job.placeholders = {{L"%1", DelphiVersion::PackageSuffix(v)},
                        {L"%2", WholeNumber(RadStudioNum(v))},
                        {L"%3", ideFolder + DccExeName},
                        {L"%4", job.suite.WithoutBackSlash()},
                        {L"%5", PlatformName}};
    return PreCheck::GoOn;
}

// The old output goes only when the compile is sure to follow.
PreCheck DeleteOutputBeforeCompile(VersionJob& job) {
    if (!job.options.deleteBeforeCompile) return PreCheck::GoOn;
    const std::wstring output = OutputRoot(job.suite, job.ide.version);
    if (tk::DirectoryExists(output) && !DirectoryEx::DeletePath(output)) {
        job.events.Tell(L"删除目录" + output + L"失败!！", L"信息", MB_ICONINFORMATION);
        return PreCheck::Refuse;
    }
    return PreCheck::GoOn;
}

// ---- Install and uninstall --------------------------------------------------

void RegistryValues(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    job.placeholders = {{L"%1", DelphiVersion::PackageSuffix(v)},
                        {L"%2", RadStudioNum(v)},
                        {L"%3", job.suite.WithoutBackSlash()},
                        {L"%4", PlatformName}};
    if (v == L"d7" || v == L"d2007" || v == L"d2010")
        job.rewrites = {{L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\", DelphiVersion::ScriptRegistryRoot(v)}};
}

// The plain warning when no ticked version follows, else the question
// whether to go on with the next one.
PreCheck WarnOrAsk(VersionJob& job, const std::wstring& firstLine, const std::wstring& plainRest,
                   const std::wstring& questionRest) {
    if (job.remaining < 2) {
        job.events.Tell(firstLine + plainRest, L"警告", MB_ICONINFORMATION);
        return PreCheck::EndLoop;
    }
    int answer = job.events.Ask(firstLine + questionRest + L"\r\n" + kSkipQuestion, L"警告",
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return answer == IDYES ? PreCheck::Skip : PreCheck::EndLoop;
}

PreCheck PrepareInstall(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (!tk::DirectoryExists(OutputRoot(job.suite, v))) {
        std::wstring first = std::wstring(kFound) + v + L"版本未编译。请点击\"编译\"按钮编译后再试！！";
        return WarnOrAsk(job, first, L"", L"");
    }
    if (IsSuiteInstalled(v)) {
        std::wstring first = std::wstring(kFound) + v + kInstalledAlready;
        return WarnOrAsk(job, first, std::wstring(L"\r\n") + kHintUninstallFirst + L"\r\n" + kHintOtherwise,
                         L"\r\n如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试；如其他方法安装的，请自行卸载完毕后再试。");
    }
    RegistryValues(job);
    return PreCheck::GoOn;
}

// A line for the log and the status: the operation ends as a stop does.
PreCheck RefuseWith(VersionJob& job, const std::wstring& message) {
    job.events.Status(message);
    job.events.Log(message);
    return PreCheck::Refuse;
}

// The IDE's keys the scripts touch, exported before anything is written.
PreCheck BackUpSettings(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    std::wstring error;
    const std::wstring folder = RegistryBackup::DefaultFolder();
    const std::wstring file =
        folder.empty() ? std::wstring() : RegistryBackup::Backup(v, SuiteRegistration::TouchedKeys(v), folder, error);
    if (file.empty())
        return RefuseWith(job, L"备份Dev的" + v + L"版本的注册表设置失败" + (error.empty() ? L"" : L"（" + error + L"）") +
                                   L"，此版本未作任何更改！");
    job.events.Log(L"已将Dev的" + v + L"版本的注册表设置备份到：" + file);
    return PreCheck::GoOn;
}

PreCheck BeforeInstall(VersionJob& job) {
    if (BackUpSettings(job) != PreCheck::GoOn) return PreCheck::Refuse;
    std::wstring error;
    if (!SuiteRegistration::Record(job.ide.version, error))
        return RefuseWith(job, L"记录Dev的" + job.ide.version + L"版本安装前的注册表设置失败（" + error +
                                   L"），此版本未作任何更改！");
    return PreCheck::GoOn;
}

bool AfterInstall(VersionJob& job) {
    std::wstring error;
    if (SuiteRegistration::AfterInstall(job.ide.version, job.suite.WithoutBackSlash(), error)) return true;
    job.events.Log(L"【安装错误】：" + error);
    return false;
}

bool AfterUninstall(VersionJob& job) {
    std::wstring error;
    SuiteRegistration::Given given;
    if (SuiteRegistration::AfterUninstall(job.ide.version, job.suite.WithoutBackSlash(), given, error)) return true;
    job.events.Log(L"【卸载错误】：" + error);
    return false;
}

PreCheck PrepareUninstall(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (!IsSuiteInstalled(v)) {
        job.events.Tell(std::wstring(kFound) + v + L"版本未安装，无需卸载！！", L"信息", MB_ICONINFORMATION);
        return PreCheck::Skip;
    }
    RegistryValues(job);
    return PreCheck::GoOn;
}

const Operation kOperations[] = {
    {
        .kind = OperationKind::Compile,
        .idleCaption = L"编译",
        .stopCaption = L"终止编译",
        .userStopMessage = L"编译工作已被用户确认终止!!",
        .errorStopMessage = L"编译中遇到错误按您的设置已自动退出！！！",
        .errorPrefix = L"【编译错误】：",
        .resource = L"rc_Compile",
        .headerPrefix = L"正在编译Dev的",
        .successSuffix = L"版本已成功编译！！",
        .completionMessage = L"编译工作全部完成谢谢合作！",
        .focusAfter = OperationKind::Install,
        .pathPlaceholders = {L"%3", L"%4"},
        .prepare = PrepareCompile,
        .beforeScripts = DeleteOutputBeforeCompile,
        .errorsLineMiddle = L"版本编译结束，但有",
        .completionWithErrors = L"编译工作已结束，但有版本编译时出现错误，请查看日志！",
    },
    {
        .kind = OperationKind::Install,
        .idleCaption = L"安装",
        .stopCaption = L"终止安装",
        .userStopMessage = L"安装工作已被用户确认终止!!",
        .errorStopMessage = L"安装中遇到错误按您的设置已自动退出！！！",
        .errorPrefix = L"【安装错误】：",
        .resource = L"rc_Install",
        .headerPrefix = L"正在安装Dev的",
        .successSuffix = L"版本已成功安装！！",
        .completionMessage = L"安装工作全部完成谢谢合作！",
        .focusAfter = OperationKind::Install,
        .pathPlaceholders = {L"%3"},
        .needsRegistryTool = true,
        .prepare = PrepareInstall,
        .beforeScripts = BeforeInstall,
        .afterScripts = AfterInstall,
        .errorsLineMiddle = L"版本安装结束，但有",
        .completionWithErrors = L"安装工作已结束，但有版本安装时出现错误，请查看日志！",
    },
    {
        .kind = OperationKind::Uninstall,
        .idleCaption = L"卸载",
        .stopCaption = L"终止卸载",
        .userStopMessage = L"卸载工作已被用户确认终止!!",
        .errorStopMessage = L"卸载中遇到错误按您的设置已自动退出！！！",
        .errorPrefix = L"【卸载错误】：",
        .resource = L"rc_UnInstall",
        .headerPrefix = L"正在卸载Dev的",
        .successSuffix = L"版本已成功卸载！！",
        .completionMessage = L"卸载工作全部完成谢谢合作！",
        .focusAfter = OperationKind::Uninstall,
        .pathPlaceholders = {L"%3"},
        .confirmText = L"请您确认是否卸载已安装的Dev控件？",
        .confirmCaption = L"卸载",
        .needsRegistryTool = true,
        .prepare = PrepareUninstall,
        .beforeScripts = BackUpSettings,
        .afterScripts = AfterUninstall,
        .errorsLineMiddle = L"版本卸载结束，但有",
        .completionWithErrors = L"卸载工作已结束，但有版本卸载时出现错误，请查看日志！",
    },
};

}  // namespace

std::wstring VersionEndLine(const Operation& op, const std::wstring& version, int errorLines) {
    if (errorLines == 0 || !op.errorsLineMiddle) return L"Dev 的" + version + op.successSuffix;
    return L"Dev 的" + version + op.errorsLineMiddle + std::to_wstring(errorLines) + L"处错误！！";
}

const Operation& OperationFor(OperationKind kind) { return kOperations[static_cast<int>(kind)]; }
