#include "toolkit/Application.h"
#include "toolkit/Controls.h"

namespace tk {

// Fixed single border with the system menu and close button only.
static constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
static constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

void Form::Create(const FormArgs& a) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = Application::Instance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = a.className.c_str();
    ::RegisterClassExW(&wc);

    font_.reset(::CreateFontW(-a.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              a.fontName.c_str()));

    RECT r{0, 0, a.clientWidth, a.clientHeight};
    ::AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
    ::CreateWindowExW(kFormExStyle, a.className.c_str(), a.caption.c_str(), kFormStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr, Application::Instance(),
                      this);
    ::SendMessageW(hwnd_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
}

static constexpr UINT kCreateTooltip = WM_APP + 0x3F0;

void Form::CreateTooltip() {
    if (tooltip_) return;
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                 Application::Instance(), nullptr);
    ::SendMessageW(tooltip_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
    for (const auto& [control, hint] : pendingHints_) AddHint(control, hint);
    pendingHints_.clear();
}

void Form::AddHint(HWND control, const std::wstring& hint) {
    if (!tooltip_) {
        pendingHints_.emplace_back(control, hint);
        return;
    }
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = ::GetParent(control);
    ti.uId = (UINT_PTR)control;
    ti.lpszText = const_cast<wchar_t*>(hint.c_str());
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

void Form::Show() {
    if (!shown_) {
        // Centred on the screen's work area.
        RECT wr, work;
        ::GetWindowRect(hwnd_, &wr);
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        int w = wr.right - wr.left, h = wr.bottom - wr.top;
        int x = work.left + ((work.right - work.left) - w) / 2;
        int y = work.top + ((work.bottom - work.top) - h) / 2;
        ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(hwnd_, SW_SHOW);
    ::UpdateWindow(hwnd_);
    if (!tooltip_) ::PostMessageW(hwnd_, kCreateTooltip, 0, 0);
    if (HWND first = ::GetNextDlgTabItem(hwnd_, nullptr, FALSE)) ::SetFocus(first);
}

void Form::Close() { ::PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

LRESULT Form::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SHOWWINDOW:
        if (wp && !shown_) {
            shown_ = true;
            if (OnShow) OnShow();
        }
        break;
    case WM_CLOSE:
        if (OnCloseQuery && !OnCloseQuery()) return 0;
        if (Application::MainWindow() == hwnd_)
            ::PostQuitMessage(0);  // the window itself is destroyed after the loop
        else
            ::DestroyWindow(hwnd_);
        return 0;
    case kCreateTooltip:
        CreateTooltip();
        return 0;
    case WM_DESTROY:
        if (OnDestroy) OnDestroy();
        return 0;
    }
    return Container::WndProc(msg, wp, lp);
}

}  // namespace tk
