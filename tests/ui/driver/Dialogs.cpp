// Message boxes, the save dialog and the shell's folder dialog of another
// process. Buttons are answered with a posted WM_COMMAND to their dialog.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include "tests/ui/driver/UiDriver.h"

namespace ui {

namespace {

// Window class names do not depend on case, so the comparison ignores it.
bool IsClass(const Window& w, const wchar_t* name) {
    std::wstring c = w.ClassName();
    return ::CompareStringOrdinal(c.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

// The static's type is a number in the low style bits, not a flag. It has to be masked out before
// comparing, since the style also carries bits such as WS_VISIBLE.
bool IsIconStatic(const Window& w) { return IsClass(w, L"Static") && (w.Style() & SS_TYPEMASK) == SS_ICON; }

// Posts the command of the dialog button `id`, as its click would.
// IDs repeat inside a dialog (the file list of the save dialog is 1 too):
// only a visible button counts.
bool PressButton(const Window& dialog, int id) {
    // FindAll goes through all levels, so a button inside a nested child window is found too.
    for (const Window& b : dialog.FindAll(L"Button")) {
        if (b.Id() != id || !b.Visible()) continue;
        // The command goes to the button's direct parent, which need not be the dialog itself.
        // Posting keeps the caller free when the answer opens another modal window; true means
        // queued, not handled.
        return ::PostMessageW(b.Parent().Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b.Handle()) !=
               FALSE;
    }
    return false;
}

std::wstring LastPart(std::wstring path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // "C:\Users\" loses its last separator and gives "Users". "C:\" becomes "C:", which holds no
    // separator and is returned whole; Select relies on that to recognise a drive.
    return path.substr(path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/") + 1);
}

}  // namespace

const char* IconName(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Information: return "information";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Error: return "error";
    case BoxIcon::Question: return "question";
    case BoxIcon::Unknown: break;
    }
    return "unknown";
}

// ---- Message box -------------------------------------------------------------------

MessageBoxWindow::MessageBoxWindow(Window w) : window(w) {}

std::wstring MessageBoxWindow::Caption() const { return window.Text(); }

std::wstring MessageBoxWindow::Text() const {
    for (const Window& c : window.Children()) {
        // The message is the first visible static child with text. The icon is a static too and
        // must be passed over.
        if (!IsClass(c, L"Static") || IsIconStatic(c) || !c.Visible()) continue;
        std::wstring t = c.Text();
        if (t.empty()) continue;
        std::wstring out;
        for (size_t i = 0; i < t.size(); ++i) {
            // Turns "\r\n" and a lone "\r" into a single "\n", so expected texts can be written
            // with plain newlines: "a\r\nb" becomes "a\nb".
            if (t[i] == L'\r') {
                out += L'\n';
                if (i + 1 < t.size() && t[i + 1] == L'\n') ++i;
            } else {
                out += t[i];
            }
        }
        return out;
    }
    return {};
}

std::vector<BoxButton> MessageBoxWindow::Buttons() const {
    std::vector<std::pair<LONG, BoxButton>> found;
    // Keeps the left edge beside each button as a sort key, because children come in z-order,
    // which need not be the order on screen.
    for (const Window& c : window.Children())
        if (IsClass(c, L"Button") && c.Visible()) found.push_back({c.Rect().left, {c.Id(), c.Text()}});
    // Sorts from left to right; buttons with the same left edge keep their child order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BoxButton> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<int> MessageBoxWindow::ButtonIds() const {
    std::vector<int> ids;
    for (const auto& b : Buttons()) ids.push_back(b.id);
    return ids;
}

// Returns the button's ID, or 0 when the box names no default or does not answer.
int MessageBoxWindow::DefaultButton() const {
    // The default button wears the default style; DM_GETDEFID may still name
    // the dialog's first default (IDOK) when the box set none.
    for (const Window& c : window.Children())
        if (IsClass(c, L"Button") && c.Visible() && (c.Style() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c.Id();
    DWORD_PTR r = 0;
    if (!::SendMessageTimeoutW(window.Handle(), DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) return 0;
    // The high word says whether there is a default at all, and the low word holds its ID.
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

BoxIcon MessageBoxWindow::Icon() const {
    Window icon;
    for (const Window& c : window.Children())
        if (IsIconStatic(c) && c.Visible()) icon = c;
    // None means that the box has no icon control. Unknown means that it has one whose picture
    // could not be matched within the wait.
    if (!icon) return BoxIcon::None;
    // Icons cannot be read across processes; their pixels can. On a loaded
    // machine the first capture may catch the icon half painted: read it
    // again until it is one of the standard icons, or the wait is over.
    static const std::pair<BoxIcon, const wchar_t*> standard[] = {
        {BoxIcon::Information, IDI_INFORMATION},
        {BoxIcon::Warning, IDI_WARNING},
        {BoxIcon::Error, IDI_ERROR},
        {BoxIcon::Question, IDI_QUESTION},
    };
    BoxIcon best = BoxIcon::Unknown;
    WaitUntil(
        [&] {
            // Captured anew on each pass, since the picture may still be changing.
            const Pixels shown = CaptureClient(icon);
            if (shown.data.empty()) return false;
            bool painted = false;
            // An area of one single colour is taken as not painted yet, so the wait goes on
            // instead of comparing a blank.
            for (uint32_t p : shown.data)
                if (p != shown.data.front()) painted = true;
            if (!painted) return false;
            best = BoxIcon::Unknown;
            // A match needs fewer than 5 percent differing pixels, and the closest icon wins. For
            // 32 by 32, which is 1024 pixels, 51 differing give 0.0498 and pass, 52 give 0.0508
            // and do not.
            double bestDiff = 0.05;
            for (const auto& [kind, id] : standard) {
                // The icon is drawn on the colour of the capture's top left pixel, so that its
                // transparent parts compare equal to the box's background.
                double d = PixelDifference(shown, RenderIcon(::LoadIconW(nullptr, id), shown.width, shown.height,
                                                             shown.At(0, 0)));
                if (d < bestDiff) {
                    bestDiff = d;
                    best = kind;
                }
            }
            return best != BoxIcon::Unknown;
        },
        3000);
    // Still Unknown if the wait ran out, because each comparing pass resets it before looking.
    return best;
}

bool MessageBoxWindow::Answer(int buttonId) const { return PressButton(window, buttonId); }

bool MessageBoxWindow::AskForHelp() const {
    // The system carries the HELPINFO over to the box's process, as it does
    // for the Help button's own WM_HELP.
    HELPINFO info{sizeof info};
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = window.Handle();
    DWORD_PTR result = 0;
    // True says that the box answered the message, not that any help was shown.
    return ::SendMessageTimeoutW(window.Handle(), WM_HELP, 0, (LPARAM)&info, SMTO_ABORTIFHUNG, kTimeout, &result) != 0;
}

bool MessageBoxWindow::WaitClosed(DWORD timeoutMs) const {
    return WaitUntil([&] { return !window.Exists(); }, timeoutMs);
}

std::string MessageBoxWindow::Describe() const {
    // An example of the result: message box "Setup": "Done", buttons 1=OK. The buttons come in
    // screen order, as Buttons sorts them.
    std::string s = "message box \"" + Narrow(Caption()) + "\": \"" + Narrow(Text()) + "\", buttons";
    for (const auto& b : Buttons()) {
        s += ' ';
        s += std::to_string(b.id);
        s += '=';
        s += Narrow(b.text);
    }
    return s;
}

// ---- Save dialog --------------------------------------------------------------------

SaveDialogWindow::SaveDialogWindow(Window w) : window(w) {}

std::wstring SaveDialogWindow::Title() const { return window.Text(); }

// Returns an empty window instead of throwing, because KindOf also calls it on arbitrary dialogs
// to find out whether they are save dialogs.
Window SaveDialogWindow::FindFileNameBox(const Window& dialog) {
    // Explorer style: a combo box with an edit inside (cmb13), or an edit (edt1).
    if (Window combo = dialog.Find(0x47C)) {
        // A combo box without an edit inside is no result yet; the plain edit below is still
        // tried.
        auto edits = combo.FindAll(L"Edit");
        if (!edits.empty()) return edits.front();
    }
    // The class is checked as well, so another kind of control with this ID is not taken for the
    // name box.
    if (Window edit = dialog.Find(0x480); edit && IsClass(edit, L"Edit")) return edit;
    return {};
}

Window SaveDialogWindow::FileNameBox() const {
    Window box = FindFileNameBox(window);
    if (!box) throw DriverError("the save dialog has no file name box");
    return box;
}

std::wstring SaveDialogWindow::FileName() const { return FileNameBox().Text(); }

void SaveDialogWindow::SetFileName(const std::wstring& name) const { FileNameBox().SetText(name); }

void SaveDialogWindow::Save() const {
    // The window tree goes into the error, so the log shows which controls the dialog did have.
    if (!PressButton(window, IDOK)) throw DriverError("the save dialog has no Save button:\n" + window.DescribeTree());
}

void SaveDialogWindow::Cancel() const {
    if (!PressButton(window, IDCANCEL)) throw DriverError("the save dialog has no Cancel button");
}

bool SaveDialogWindow::WaitClosed(DWORD timeoutMs) const {
    return WaitUntil([&] { return !window.Exists(); }, timeoutMs);
}

// ---- Folder dialog ------------------------------------------------------------------

FolderDialogWindow::FolderDialogWindow(Window w) : window(w) {}

std::wstring FolderDialogWindow::Caption() const { return window.Text(); }

std::wstring FolderDialogWindow::Title() const {
    // The first visible static with text is taken; icons and empty labels are passed over.
    for (const Window& c : window.Children())
        if (IsClass(c, L"Static") && !IsIconStatic(c) && c.Visible())
            if (std::wstring t = c.Text(); !t.empty()) return t;
    return {};
}

Window FolderDialogWindow::Tree() const {
    auto trees = window.FindAll(WC_TREEVIEWW);
    if (trees.empty()) throw DriverError("the folder dialog has no tree");
    // The first in the depth-first order of FindAll, should there be more than one.
    return trees.front();
}

std::vector<std::wstring> FolderDialogWindow::SelectedItemPath() const {
    Window tree = Tree();
    constexpr size_t kChars = 512;
    RemoteBuffer buf(tree.ProcessId(), sizeof(TVITEMW) + kChars * sizeof(wchar_t));
    // r stays 0 when the tree does not answer, so a timeout looks like "no such item" and ends the
    // climb below.
    auto next = [&](UINT how, HTREEITEM from) {
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(tree.Handle(), TVM_GETNEXTITEM, how, (LPARAM)from, SMTO_ABORTIFHUNG, 5000, &r);
        return (HTREEITEM)r;
    };
    std::vector<std::wstring> path;
    // Starts at the selected item and climbs to the root, putting each text in front: with Docs
    // selected under a drive the result ends in the drive's label, then "Docs". No selection gives
    // an empty path.
    for (HTREEITEM item = next(TVGN_CARET, nullptr); item; item = next(TVGN_PARENT, item)) {
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = static_cast<wchar_t*>(buf.Address(sizeof(TVITEMW)));
        tv.cchTextMax = (int)kChars;
        buf.Write(&tv, sizeof(tv));
        // The buffer is shared by all levels. Emptying the text first keeps an unanswered request
        // from returning the name of the level below.
        buf.Write(L"", sizeof(wchar_t), sizeof(TVITEMW));
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(tree.Handle(), TVM_GETITEMW, 0, (LPARAM)buf.Address(), SMTO_ABORTIFHUNG, 5000, &r);
        path.insert(path.begin(), buf.ReadString(sizeof(TVITEMW), kChars));
    }
    return path;
}

void ListFoldersOnTheWay(const std::wstring& folder) {
    std::wstring path = folder;
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    // For "C:\a\b" the separators at 2 and 4 give the patterns "C:\*" and "C:\a\*". Then end is
    // npos, substr takes the whole path, and the last pass lists "C:\a\b\*".
    for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
        WIN32_FIND_DATAW data;
        base::UniqueFind find(::FindFirstFileW((path.substr(0, end) + L"\\*").c_str(), &data));
        // Each listing is read to its end and thrown away; running it is the whole effect. A
        // folder that cannot be listed is skipped and the next level is still tried.
        while (find && ::FindNextFileW(find.get(), &data)) {
        }
        if (end == std::wstring::npos) break;
    }
}

bool FolderDialogWindow::Select(const std::wstring& folder, DWORD timeoutMs) const {
    ListFoldersOnTheWay(folder);
    RemoteBuffer buf(window.ProcessId(), (folder.size() + 1) * sizeof(wchar_t));
    // BFFM_SETSELECTIONW with TRUE takes a pointer to a path string, which the dialog follows in
    // its own process. The extra character is the terminator.
    buf.Write(folder.c_str(), (folder.size() + 1) * sizeof(wchar_t));
    std::wstring name = LastPart(folder);
    // True for a drive such as "C:\", which LastPart cuts to "C:". A drive is looked for within
    // the label, other folders must match the whole text without regard to case.
    bool root = name.size() == 2 && name[1] == L':';
    auto shown = [&] {
        auto path = SelectedItemPath();
        if (path.empty()) return false;
        // A drive shows as a label with its letter, "Local Disk (C:)".
        return root ? path.back().find(name) != std::wstring::npos
                    : ::CompareStringOrdinal(path.back().c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    // The dialog may still be on its way to the program's own start folder,
    // which would overwrite an early choice: ask again until the tree shows it.
    return WaitUntil(
        [&] {
            DWORD_PTR r = 0;
            ::SendMessageTimeoutW(window.Handle(), BFFM_SETSELECTIONW, TRUE, (LPARAM)buf.Address(), SMTO_ABORTIFHUNG,
                                  5000, &r);
            // Half a second for the tree to arrive, then a pause and a second look, which catches
            // a dialog that moves away again. If either look fails, the next round sends the
            // choice anew. The time limit is looked at between rounds, so the call may end
            // somewhat after it.
            if (!WaitUntil(shown, 500)) return false;
            ::Sleep(300);
            return shown();
        },
        timeoutMs, 0);
}

void FolderDialogWindow::Ok() const {
    if (!PressButton(window, IDOK)) throw DriverError("the folder dialog has no OK button");
}

void FolderDialogWindow::Cancel() const {
    if (!PressButton(window, IDCANCEL)) throw DriverError("the folder dialog has no Cancel button");
}

bool FolderDialogWindow::WaitClosed(DWORD timeoutMs) const {
    return WaitUntil([&] { return !window.Exists(); }, timeoutMs);
}

}  // namespace ui
