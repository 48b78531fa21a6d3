#include "sourcetree/SourceTree.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "app/MainUnit.h"
#include "support/DirectoryExUnit.h"
#include "support/uCommon.h"
#include "toolkit/Application.h"
#include "toolkit/SystemDlls.h"
#include "toolkit/Text.h"
#include "toolkit/UniqueHandle.h"

const std::array<const wchar_t*, 28> SuiteFolders = {
    L"ExpressBars",
    L"ExpressCommon Library",
    L"ExpressCore Library",
    L"ExpressDataController",
    L"ExpressDBTree Suite",
    L"ExpressDocking Library",
    L"ExpressEditors Library",
    L"ExpressExport Library",
    L"ExpressFlowChart",
    L"ExpressGDI+ Library",
    L"ExpressLayout Control",
    L"ExpressLibrary",
    L"ExpressMemData",
    L"ExpressNavBar",
    L"ExpressOrgChart",
    L"ExpressPageControl",
    L"ExpressPivotGrid",
    L"ExpressPrinting System",
    L"ExpressQuantumGrid",
    L"ExpressQuantumTreeList",
    L"ExpressScheduler",
    L"ExpressSkins Library",
    L"ExpressSpellChecker",
    L"ExpressSpreadSheet",
    L"ExpressTile Control",
    L"ExpressVerticalGrid",
    L"ExpressWizard Control",
    L"XP Theme Manager",
};

namespace {

const wchar_t kIncludeFileName[] = L"cxVer.inc";
const wchar_t kInfoCaption[] = L"信息";

// The folder the dialog preselects; the callback reads it while the dialog
// is open.
std::wstring BrowseInitialDir;

int CALLBACK BrowseCallbackProc(HWND hwnd, UINT uMsg, LPARAM, LPARAM) {
    if (uMsg == BFFM_INITIALIZED)
        ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(BrowseInitialDir.c_str()));
    return 0;
}

struct ItemIdListFree {
    void operator()(ITEMIDLIST* p) const noexcept { tk::sys::CoTaskMemFree(p); }
};

}  // namespace

bool IsDevPathValid() {
    if (DevPath.empty()) return false;
    std::wstring path = DevPath;
    DirectoryEx::BackSlash(path);
    return tk::DirectoryExists(path + L"ExpressLibrary");
}

std::wstring FindCxVerInc() {
    std::wstring root = DevPath;
    DirectoryEx::NoBackSlash(root);
    std::vector<std::wstring> found;
    DirectoryEx::FileSearch(root, L"*.inc", found, true);
    for (const auto& path : found)
        if (path.find(kIncludeFileName) != std::wstring::npos) return path;
    return {};
}

bool CopyToAllSources(const std::wstring& fileName) {
    try {
        std::wstring root = DevPath;
        DirectoryEx::BackSlash(root);
        const std::wstring name = tk::ExtractFileName(fileName);
        for (const wchar_t* folder : SuiteFolders) {
            const std::wstring sources = root + folder + L"\\Sources";
            // A refused copy (the found file onto itself, among others) is
            // no reason to stop: the other components still want theirs.
            if (tk::DirectoryExists(sources)) ::CopyFileW(fileName.c_str(), (sources + L"\\" + name).c_str(), FALSE);
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::wstring BrowseFolder(const std::wstring& title, const std::wstring& initialDir) {
    BrowseInitialDir = initialDir;
    tk::Application::EnsureOle();
    wchar_t buffer[MAX_PATH + 1] = {};
    BROWSEINFOW bi{};
    // Owned by the main window, so that the window waits for the choice: an
    // operation started meanwhile would have its job files cleared and its
    // compiler ended by the choice that follows.
    bi.hwndOwner = tk::Application::MainWindow();
    bi.pidlRoot = nullptr;
    bi.pszDisplayName = buffer;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (!BrowseInitialDir.empty()) bi.lpfn = BrowseCallbackProc;

    std::unique_ptr<ITEMIDLIST, ItemIdListFree> pidl(tk::sys::SHBrowseForFolderW(&bi));
    if (!pidl) return {};
    if (!tk::sys::SHGetPathFromIDListW(pidl.get(), buffer)) return {};
    return buffer;
}

bool TForm1::CheckDevSourcePaths() {
    DirectoryEx::BackSlash(DevPath);
    int missing = 0;
    bool complete = true;
    for (const wchar_t* folder : SuiteFolders) {
        if (!tk::DirectoryExists(DevPath + folder)) {
            Memo1.Add(std::wstring(L"[缺少组件]：") + folder);
            ++missing;
            complete = false;
        }
    }
    if (complete)
        Memo1.Add(L"    您当前的Dev源代码很完整,请放心使用！。");
    else
        Memo1.Add(L"您当前的Dev源代码缺少" + std::to_wstring(missing) + L"个组件，请检查！！。");
    return complete;
}

bool TForm1::CheckDevPathValid() {
    if (IsDevPathValid()) return true;
    tk::Application::MessageBox(L"请重新选择Dev的安装目录...", kInfoCaption, MB_OK | MB_ICONINFORMATION);
    edt_devpath.SetText(DevPathPrompt);
    btn_choosedir.SetFocus();
    return false;
}

void TForm1::Button2Click() {
    Tag = 0;
    if (!CheckDevPathValid()) return;

    Memo1.Add(L"正在进行Dev源代码完整性检查...");
    SetStatus(false);
    // An error on the way still gives the window back to the user.
    tk::ScopeExit enableAgain([this] { SetStatus(true); });

    const std::wstring incFile = FindCxVerInc();
    if (!incFile.empty()) {
        if (CopyToAllSources(incFile))
            Memo1.Add(L"    复制cxVer.inc文件到每个组件Sources目录下已完成！！");
        else
            Memo1.Add(L"    系统复制cxVer.inc文件到每个组件Sources目录下失败！！");
    }
    CheckDevSourcePaths();
}

void TForm1::btn_choosedirClick() {
    std::wstring chosen = BrowseFolder(L"请选择要Dev的安装目录", TCommonFunctions::GetSelfPath());
    if (chosen.empty()) return;
    DirectoryEx::BackSlash(chosen);
    edt_devpath.SetText(chosen);
    DevPath = chosen;
    ClearJobFiles();
}
