// A question box of our own: the system's message box cannot show a long
// list, and its Help button is not clicked by every system (Wine's ignores
// the mouse), so the list it names would stay out of reach.
#include <algorithm>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Dpi.h"

namespace tk {

namespace {

// An empty dialog template: the controls are made at WM_INITDIALOG, laid
// out for the font and DPI the box has.
std::vector<WORD> EmptyTemplate(DWORD style) {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3 + 1 + 1 + 6, 0);
    auto* d = reinterpret_cast<DLGTEMPLATE*>(t.data());
    d->style = style | DS_SETFONT | DS_MODALFRAME;
    d->cdit = 0;
    WORD* p = t.data() + sizeof(DLGTEMPLATE) / sizeof(WORD);
    *p++ = 0;  // no menu
    *p++ = 0;  // the dialog class
    *p++ = 0;  // no title: set at WM_INITDIALOG
    *p++ = 8;  // point size
    const wchar_t face[] = L"Tahoma";
    t.resize(p - t.data());
    for (const wchar_t* c = face; *c; ++c) t.push_back((WORD)*c);
    t.push_back(0);
    return t;
}

struct Layout {
    UINT dpi;
    int S(int v) const { return ScaleToDpi(v, dpi); }
};

HWND Child(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
    HWND h = ::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                               (HMENU)(INT_PTR)id, Application::Instance(), nullptr);
    ::SendMessageW(h, WM_SETFONT, ::SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
    return h;
}

struct ListBox {
    std::wstring caption;
    std::wstring text;
};

constexpr int kListId = 100;

void PlaceList(HWND dialog, const Layout& l) {
    RECT c;
    ::GetClientRect(dialog, &c);
    const int m = l.S(8), bw = l.S(75), bh = l.S(23);
    ::MoveWindow(::GetDlgItem(dialog, kListId), m, m, c.right - 2 * m, c.bottom - 3 * m - bh, TRUE);
    ::MoveWindow(::GetDlgItem(dialog, IDCANCEL), c.right - m - bw, c.bottom - m - bh, bw, bh, TRUE);
}

INT_PTR CALLBACK ListProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* box = reinterpret_cast<const ListBox*>(lp);
        const Layout l{DpiOfWindow(dialog)};
        ::SetWindowTextW(dialog, box->caption.c_str());
        HWND edit = Child(dialog, L"EDIT", box->text,
                          WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                              ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                          kListId);
        ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
        Child(dialog, L"BUTTON", L"关闭", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL);
        // Large enough for long registry paths, on the screen it opens on.
        RECT r{0, 0, l.S(640), l.S(400)};
        ::AdjustWindowRectEx(&r, (DWORD)::GetWindowLongW(dialog, GWL_STYLE), FALSE,
                             (DWORD)::GetWindowLongW(dialog, GWL_EXSTYLE));
        RECT owner;
        ::GetWindowRect(::GetWindow(dialog, GW_OWNER), &owner);
        ::SetWindowPos(dialog, nullptr, owner.left + l.S(16), owner.top + l.S(16), r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER);
        PlaceList(dialog, l);
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, 0);
        return FALSE;
    }
    case WM_SIZE:
        PlaceList(dialog, Layout{DpiOfWindow(dialog)});
        return TRUE;
    case WM_GETMINMAXINFO: {
        const Layout l{DpiOfWindow(dialog)};
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {l.S(240), l.S(160)};
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) ::EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

struct Question {
    std::wstring text, caption;
    UINT flags;
    ListBox list;
};

void ShowList(HWND question, const Question& q) {
    std::vector<WORD> t = EmptyTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    ::DialogBoxIndirectParamW(Application::Instance(), reinterpret_cast<DLGTEMPLATE*>(t.data()), question, ListProc,
                              (LPARAM)&q.list);
}

struct ButtonOf {
    int id;
    const wchar_t* text;
};

std::vector<ButtonOf> ButtonsOf(UINT flags) {
    std::vector<ButtonOf> b;
    if ((flags & MB_TYPEMASK) == MB_YESNO)
        b = {{IDYES, L"是(&Y)"}, {IDNO, L"否(&N)"}};
    else if ((flags & MB_TYPEMASK) == MB_OK)
        b = {{IDOK, L"确定"}};
    else
        b = {{IDOK, L"确定"}, {IDCANCEL, L"取消"}};
    b.push_back({IDHELP, L"帮助(&H)"});
    return b;
}

const wchar_t* IconOf(UINT flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONWARNING: return IDI_WARNING;
    case MB_ICONERROR: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONINFORMATION: return IDI_INFORMATION;
    }
    return nullptr;
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* q = reinterpret_cast<const Question*>(lp);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lp);
        ::SetWindowTextW(dialog, q->caption.c_str());
        const Layout l{DpiOfWindow(dialog)};
        const int m = l.S(11), bw = l.S(75), bh = l.S(23), gap = l.S(6);
        int x = m;
        if (const wchar_t* icon = IconOf(q->flags)) {
            HWND s = Child(dialog, L"STATIC", L"", SS_ICON, -1);
            ::SendMessageW(s, STM_SETICON, (WPARAM)::LoadIconW(nullptr, icon), 0);
            const int size = SystemMetricForDpi(SM_CXICON, l.dpi);
            ::MoveWindow(s, m, m, size, size, FALSE);
            x += size + m;
        }
        // The text at its own size, as wide as needed up to a readable width.
        HWND text = Child(dialog, L"STATIC", q->text, SS_LEFT | SS_NOPREFIX, -1);
        HDC dc = ::GetDC(text);
        HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessageW(dialog, WM_GETFONT, 0, 0));
        RECT tr{0, 0, l.S(480), 0};
        ::DrawTextW(dc, q->text.c_str(), (int)q->text.size(), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        ::SelectObject(dc, old);
        ::ReleaseDC(text, dc);
        ::MoveWindow(text, x, m, tr.right + l.S(2), tr.bottom, FALSE);

        const std::vector<ButtonOf> buttons = ButtonsOf(q->flags);
        const int rowWidth = (int)buttons.size() * bw + ((int)buttons.size() - 1) * gap;
        const int width = std::max(x + (int)tr.right + l.S(2) + m, rowWidth + 2 * m);
        const int top = m + std::max((int)tr.bottom, SystemMetricForDpi(SM_CYICON, l.dpi)) + m;
        const int chosen = (int)((q->flags & MB_DEFMASK) >> 8);
        const int defaultId = buttons[std::min<size_t>(chosen, buttons.size() - 2)].id;
        int bx = width - m - rowWidth;
        HWND focus = nullptr;
        for (const ButtonOf& b : buttons) {
            HWND h = Child(dialog, L"BUTTON", b.text, WS_TABSTOP | (b.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                           b.id);
            ::MoveWindow(h, bx, top, bw, bh, FALSE);
            if (b.id == defaultId) focus = h;
            bx += bw + gap;
        }
        ::SendMessageW(dialog, DM_SETDEFID, defaultId, 0);
        RECT r{0, 0, width, top + bh + m};
        ::AdjustWindowRectEx(&r, (DWORD)::GetWindowLongW(dialog, GWL_STYLE), FALSE,
                             (DWORD)::GetWindowLongW(dialog, GWL_EXSTYLE));
        // Centred over its owner, as a message box is.
        RECT owner{};
        HWND ownerWindow = ::GetWindow(dialog, GW_OWNER);
        if (!ownerWindow || !::GetWindowRect(ownerWindow, &owner))
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ::SetWindowPos(dialog, nullptr, owner.left + (owner.right - owner.left - w) / 2,
                       owner.top + (owner.bottom - owner.top - h) / 2, w, h, SWP_NOZORDER);
        ::SetFocus(focus);
        return FALSE;  // the focus is set
    }
    case WM_HELP:
        // F1, or the system's Help of the box: the list opens once whoever
        // sent it has its answer.
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDHELP) {
            const auto* q = reinterpret_cast<const Question*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            if (q) ShowList(dialog, *q);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
            const auto* q = reinterpret_cast<const Question*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            // Esc or the close box of a Yes/No question: No.
            if (id == IDCANCEL && q && (q->flags & MB_TYPEMASK) == MB_YESNO) {
                ::EndDialog(dialog, IDNO);
                return TRUE;
            }
            if (id == IDCANCEL && q && (q->flags & MB_TYPEMASK) == MB_OK) {
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            ::EndDialog(dialog, id);
        }
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

int AskWithList(const std::wstring& text, const std::wstring& caption, UINT flags, const std::wstring& listCaption,
                const std::vector<std::wstring>& list) {
    if (Application::Terminated()) return Application::CautiousAnswer(flags);
    Question q{text, caption, flags, {listCaption, {}}};
    for (const std::wstring& line : list) q.list.text += line + L"\r\n";
    HWND owner = ::GetActiveWindow();
    if (!owner) owner = Application::MainWindow();
    std::vector<WORD> t = EmptyTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU);
    const INT_PTR answer = ::DialogBoxIndirectParamW(Application::Instance(), reinterpret_cast<DLGTEMPLATE*>(t.data()),
                                                     owner, QuestionProc, (LPARAM)&q);
    // Ended by a quit (the main window closed while it was open): not
    // answered, whatever it returns. Its loop leaves the quit queued.
    MSG quit;
    if (answer <= 0 || ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        return Application::CautiousAnswer(flags);
    return (int)answer;
}

}  // namespace tk
