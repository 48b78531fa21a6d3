#include "toolkit/Application.h"
#include "toolkit/Controls.h"

#include "base/Text.h"

namespace tk {

void Memo::Create(const CreateArgs& args, bool readOnly) {
    CreateWindowOf(args, L"EDIT",
                   ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL |
                       (readOnly ? ES_READONLY : 0),
                   WS_EX_CLIENTEDGE);
    ::SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // no 32K limit for a long log
    ::SetWindowSubclass(hwnd_, MemoProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Memo::MemoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<Memo*>(ref);
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, MemoProc, 1);
    } else if (msg == WM_LBUTTONDBLCLK) {
        // The edit control handles the double click first, so the handler sees the selection it
        // made.
        LRESULT r = ::DefSubclassProc(hwnd, msg, wp, lp);
        if (self->OnDblClick) Guarded(self->OnDblClick);
        return r;
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void Memo::Add(const std::wstring& line) {
    std::wstring piece = count_ > 0 ? L"\r\n" + line : line;
    // An empty selection at the end makes the replacement below an append.
    int len = ::GetWindowTextLengthW(hwnd_);
    ::SendMessageW(hwnd_, EM_SETSEL, len, len);
    ::SendMessageW(hwnd_, EM_REPLACESEL, FALSE, (LPARAM)piece.c_str());
    ++count_;
}

void Memo::Add(const std::vector<std::wstring>& lines) {
    if (lines.empty()) return;
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    // The joined text counts as one line in that call, so the rest are added after it: from 2,
    // three lines give 3, then 5.
    Add(text);
    count_ += (int)lines.size() - 1;
}

void Memo::Clear() {
    ::SetWindowTextW(hwnd_, L"");
    count_ = 0;
}

void Memo::SetLines(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += L"\r\n";
        text += lines[i];
    }
    ::SetWindowTextW(hwnd_, text.c_str());
    count_ = (int)lines.size();
}

std::vector<std::wstring> Memo::Lines() const {
    if (count_ == 0) return {};
    return base::SplitAt(Text(), L"\r\n");
}

}  // namespace tk
