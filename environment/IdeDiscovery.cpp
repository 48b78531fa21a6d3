#include "environment/IdeDiscovery.h"

#include <windows.h>

#include "app/MainUnit.h"
#include "environment/DelphiVersionUnit.h"
#include "support/DirectoryExUnit.h"
#include "support/RegistryExUnit.h"
#include "support/uCommon.h"
#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Text.h"

namespace {

const wchar_t kRunningPrompt[] =
    L"已检测到有Delphi正在运行中,请您选择：\r\n"
    L"是    - 系统自动结束Delphi进程后继续运行本程序。\r\n"
    L"否    - 忽略此警告继续运行本程序。\r\n"
    L"取消 - 退出系统。";
const wchar_t kNoIdeFound[] = L"经检测发现您电脑中未安装有Delphi系统。系统将自动退出！";
const wchar_t kWelcome[] = L" 欢迎使用！如您在使用中发现问题请加入右侧的QQ群与我们联系。";

std::wstring LongTempPath() {
    wchar_t shortPath[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, shortPath);
    std::wstring path(shortPath, n);
    DWORD need = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (need) {
        std::wstring longPath(need, L'\0');
        DWORD got = ::GetLongPathNameW(path.c_str(), longPath.data(), need);
        if (got && got < need) path = longPath.substr(0, got);
    }
    DirectoryEx::BackSlash(path);
    return path;
}

// The "App" value of a version's key: the current user's first, the
// machine's when that is empty. A value of the wrong type is reported in
// `damaged` and counts as empty, so the other root and the other versions
// are still looked at.
std::wstring ReadIdePath(const std::wstring& key, std::wstring& damaged) {
    std::wstring path;
    for (HkeyEnum root : {HKEY_CURRENT_USER_, HKEY_LOCAL_MACHINE_}) {
        try {
            RegistryEx::GetRegStr(root, key, L"App", path, false);
        } catch (const tk::Exception& e) {
            damaged += (damaged.empty() ? L"" : L"\r\n") + e.Message();
            path.clear();
        }
        if (!path.empty()) break;
    }
    return path;
}

}  // namespace

bool IsDelphiRunning() {
    return TCommonFunctions::CheckProcess(L"bds.exe") || TCommonFunctions::CheckProcess(L"delphi32.exe");
}

void KillDelphiProcesses() {
    TCommonFunctions::KillProcess(DccExeName);
    TCommonFunctions::KillProcess(L"bds.exe");
    TCommonFunctions::KillProcess(L"delphi32.exe");
}

bool IsSuiteInstalled(const std::wstring& version) {
    const std::wstring name = tk::LowerAscii(version);
    std::vector<std::wstring> packages;
    RegistryEx::GetRegValueNames(HKEY_CURRENT_USER_, DelphiVersion::RegistryBaseKey(name) + L"\\Known Packages",
                                 packages);
    for (const auto& package : packages) {
        std::wstring file = tk::LowerAscii(tk::ExtractFileName(package));
        if (file.find(L"dclcx") != std::wstring::npos || file.find(L"dcldx") != std::wstring::npos) return true;
    }
    return false;
}

void TForm1::FormCreate() {
    TempDir = LongTempPath();

    if (IsDelphiRunning()) {
        int answer = tk::Application::MessageBox(kRunningPrompt, L"警告", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
        if (answer == IDYES) {
            KillDelphiProcesses();
        } else if (answer != IDNO) {
            ::ExitProcess(0);  // before the window is ever shown
        }
    }

    LoadInit();
    ShowMsg(kWelcome);

    IdePathList = new std::vector<std::wstring>();
    CheckListBox1.Clear();

    std::wstring damaged;
    for (int i = null_; i <= Ver_XE5; ++i) {
        const std::wstring name = DelphiVersion::GetVerName(static_cast<Enum_VersionName>(i));
        const std::wstring path = ReadIdePath(DelphiVersion::RegistryBaseKey(name), damaged);
        if (!path.empty() && tk::FileExists(path)) {
            CheckListBox1.Add(name);
            IdePathList->push_back(tk::ExtractFilePath(path));
        }
    }
    // Reported once, after every version had its look: a damaged entry hides
    // no IDE that is installed correctly.
    if (!damaged.empty()) tk::Application::ShowError(damaged);

    if (CheckListBox1.Count() == 0) {
        tk::Application::MessageBox(kNoIdeFound, L"信息", MB_OK | MB_ICONINFORMATION);
        ::ExitProcess(0);
    }
    if (CheckListBox1.Count() == 1) {
        CheckListBox1.SetItemIndex(0);
        CheckListBox1.SetChecked(0, true);
    }
}

void TForm1::CheckListBox1DblClick() {
    int index = CheckListBox1.ItemIndex();
    // A double-click beside the items selects nothing: there is no IDE to start.
    if (index < 0 || !IdePathList || index >= (int)IdePathList->size()) return;
    std::wstring path = tk::Trim((*IdePathList)[index]);
    DirectoryEx::BackSlash(path);
    const std::wstring version = CheckListBox1.Item(index);
    if (version == L"d7" || version == L"d2007" || version == L"d2010")
        path += L"delphi32.exe";
    else
        path += L"BDS.exe";
    DelphiVersion::RunBds(path);
}
