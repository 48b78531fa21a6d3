#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dpi.h"

namespace tk {

// Fixed single border with the system menu and close button only.
static constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
static constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
static constexpr int kTipWidth = 400;  // at 96 DPI

void Form::Create(const FormArgs& a) {
    fontName_ = a.fontName;
    fontHeight_ = a.fontHeight;
    iconName_ = a.icon;
    clientWidth_ = a.clientWidth;
    clientHeight_ = a.clientHeight;
    HINSTANCE instance = Application::Instance();

    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = iconName_.empty() ? nullptr : ::LoadIconW(instance, iconName_.c_str());
    if (!wc.hIcon) wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = a.className.c_str();
    ::RegisterClassExW(&wc);

    // A new window opens where the system's DPI holds; should its monitor
    // have another, it is laid out once more right away.
    dpi_ = SystemDpi();
    font_ = MakeFont(dpi_);
    RECT r{0, 0, ScaleToDpi(clientWidth_, dpi_), ScaleToDpi(clientHeight_, dpi_)};
    AdjustWindowRectToDpi(r, kFormStyle, kFormExStyle, dpi_);
    ::CreateWindowExW(kFormExStyle, a.className.c_str(), a.caption.c_str(), kFormStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
    UINT actual = DpiOfWindow(hwnd_);
    if (actual != dpi_) {
        dpi_ = actual;
        font_ = MakeFont(dpi_);
        FitClient(nullptr);
    }
    ::SendMessageW(hwnd_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
    LoadIcons(dpi_);
}

UniqueFont Form::MakeFont(UINT dpi) const {
    return UniqueFont(::CreateFontW(-ScaleToDpi(fontHeight_, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str()));
}

void Form::LoadIcons(UINT dpi) {
    if (iconName_.empty()) return;
    // Sized for the monitor: the system would otherwise stretch a 32-pixel
    // picture for the task bar and shrink it for the caption.
    HINSTANCE instance = Application::Instance();
    auto load = [&](int cx, int cy) {
        return UniqueIcon((HICON)::LoadImageW(instance, iconName_.c_str(), IMAGE_ICON, SystemMetricForDpi(cx, dpi),
                                              SystemMetricForDpi(cy, dpi), LR_DEFAULTCOLOR));
    };
    UniqueIcon big = load(SM_CXICON, SM_CYICON), small = load(SM_CXSMICON, SM_CYSMICON);
    if (!big || !small) return;  // not in the program: the class's icon stays
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, (LPARAM)big.get());
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, (LPARAM)small.get());
    bigIcon_ = std::move(big);
    smallIcon_ = std::move(small);
}

void Form::FitClient(const POINT* topLeft) {
    int width = ScaleToDpi(clientWidth_, dpi_), height = ScaleToDpi(clientHeight_, dpi_);
    RECT r{0, 0, width, height};
    AdjustWindowRectToDpi(r, kFormStyle, kFormExStyle, dpi_);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (topLeft ? 0 : SWP_NOMOVE);
    POINT at = topLeft ? *topLeft : POINT{};
    ::SetWindowPos(hwnd_, nullptr, at.x, at.y, r.right - r.left, r.bottom - r.top, flags);
    // The frame a window really has may differ from the one computed for the
    // DPI (a frame not yet redrawn for it); the client area is what counts.
    RECT client, window;
    ::GetClientRect(hwnd_, &client);
    if (client.right != width || client.bottom != height) {
        ::GetWindowRect(hwnd_, &window);
        ::SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left + width - client.right,
                       window.bottom - window.top + height - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

static BOOL CALLBACK ApplyDpiToChild(HWND child, LPARAM dpi) {
    if (Control* c = Control::FromHandle(child)) c->ApplyDpi((UINT)dpi);
    return TRUE;
}

void Form::ChangeDpi(UINT dpi, const RECT* suggested) {
    if (dpi == 0) return;
    dpi_ = dpi;
    // The old font stays alive until no control uses it any more.
    UniqueFont old = std::move(font_);
    font_ = MakeFont(dpi_);
    ::SendMessageW(hwnd_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
    // The place the system suggests keeps the window on the monitor it was
    // moved to; the size is the control table's at the new DPI.
    POINT at{};
    if (suggested) at = {suggested->left, suggested->top};
    FitClient(suggested ? &at : nullptr);
    // Every descendant, depth first: a container before its children.
    ::EnumChildWindows(hwnd_, ApplyDpiToChild, (LPARAM)dpi_);
    if (tooltip_) {
        ::SendMessageW(tooltip_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
        ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(kTipWidth, dpi_));
    }
    LoadIcons(dpi_);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

static constexpr UINT kCreateTooltip = WM_APP + 0x3F0;

void Form::CreateTooltip() {
    if (tooltip_) return;
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                 Application::Instance(), nullptr);
    ::SendMessageW(tooltip_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(kTipWidth, dpi_));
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
    case WM_DPICHANGED:
        ChangeDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_DESTROY:
        if (OnDestroy) OnDestroy();
        return 0;
    }
    return Container::WndProc(msg, wp, lp);
}

}  // namespace tk
