#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "toolkit/Dialogs.h"
#include "base/SystemDlls.h"

namespace tk {

bool SaveDialog::Execute(HWND owner) {
    // "Text|*.txt|All|*.*" becomes the double-NUL list Windows expects.
    std::wstring filter = Filter;
    for (auto& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    filter.push_back(L'\0');

    std::wstring ext = DefaultExt;
    if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);

    std::vector<wchar_t> buf(32768, L'\0');
    FileName.copy(buf.data(), buf.size() - 1);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buf.data();
    ofn.nMaxFile = (DWORD)buf.size();
    ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!base::sys::GetSaveFileNameW(&ofn)) return false;
    FileName = buf.data();
    return true;
}

}  // namespace tk
