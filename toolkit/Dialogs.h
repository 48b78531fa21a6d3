#pragma once
#include <windows.h>

#include <string>
#include <vector>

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

namespace tk {

// A question asked as a message box asks it (the MB_* flags give its
// buttons, OK and Cancel or Yes and No, its icon and its default button),
// with a Help button (帮助, Alt+H; F1 where the system turns it into
// WM_HELP) that opens a window over the
// question holding `list`, one line each, to read, scroll and copy from;
// closing it goes back to the question. Owned by the active window (or the
// main window). A box ended by a quit, and every box once the program is
// ending, gives the cautious answer.
int AskWithList(const std::wstring& text, const std::wstring& caption, UINT flags, const std::wstring& listCaption,
                const std::vector<std::wstring>& list);

}  // namespace tk
