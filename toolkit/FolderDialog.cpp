#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "base/SystemDlls.h"

namespace tk {

namespace {

int CALLBACK BrowseCallbackProc(HWND hwnd, UINT uMsg, LPARAM, LPARAM data) {
    // The selection can be set only once the dialog exists; TRUE says that `data` is a path, not
    // an item list.
    if (uMsg == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

struct ItemIdListFree {
    void operator()(ITEMIDLIST* p) const noexcept { base::sys::CoTaskMemFree(p); }
};

}  // namespace

std::wstring BrowseFolder(HWND owner, const std::wstring& title, const std::wstring& initialDir) {
    Application::EnsureOle();
    wchar_t buffer[MAX_PATH + 1] = {};
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pidlRoot = nullptr;
    bi.pszDisplayName = buffer;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (!initialDir.empty()) {
        bi.lpfn = BrowseCallbackProc;
        bi.lParam = reinterpret_cast<LPARAM>(initialDir.c_str());
    }

    std::unique_ptr<ITEMIDLIST, ItemIdListFree> pidl(base::sys::SHBrowseForFolderW(&bi));
    if (!pidl) return {};
    if (!base::sys::SHGetPathFromIDListW(pidl.get(), buffer)) return {};
    return buffer;
}

}  // namespace tk
