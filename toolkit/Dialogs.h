#pragma once
#include <windows.h>

#include <string>

namespace tk {

// The file save dialog: no prompt before replacing a file.
class SaveDialog {
public:
    std::wstring Title;
    std::wstring Filter;      // "Description|*.ext|..." as the VCL writes it
    std::wstring DefaultExt;  // with or without the leading dot
    std::wstring FileName;    // proposed name in, chosen path out
    bool Execute(HWND owner);
};

// The shell's folder dialog, owned by `owner` and opened at `initialDir`
// when that is not empty; the chosen file-system folder, empty when
// cancelled.
std::wstring BrowseFolder(HWND owner, const std::wstring& title, const std::wstring& initialDir);

}  // namespace tk
