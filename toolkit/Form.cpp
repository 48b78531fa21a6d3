#include <algorithm>

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dpi.h"

namespace tk {

// A sizing border, the system menu, minimise, maximise and close.
static constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                    WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
static constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
static constexpr int kTipWidth = 400;  // at 96 DPI
static constexpr UINT kCreateTooltip = WM_APP + 0x3F0;
static constexpr UINT kRepaintWhole = WM_APP + 0x3F1;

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
    // The controls are made next, for this size.
    RECT client;
    ::GetClientRect(hwnd_, &client);
    laidOut_ = {client.right, client.bottom};
}

base::UniqueFont Form::MakeFont(UINT dpi) const {
    return base::UniqueFont(::CreateFontW(-ScaleToDpi(fontHeight_, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str()));
}

void Form::LoadIcons(UINT dpi) {
    if (iconName_.empty()) return;
    // Sized for the monitor: the system would otherwise stretch a 32-pixel
    // picture for the task bar and shrink it for the caption.
    HINSTANCE instance = Application::Instance();
    auto load = [&](int cx, int cy) {
        return base::UniqueIcon((HICON)::LoadImageW(instance, iconName_.c_str(), IMAGE_ICON, SystemMetricForDpi(cx, dpi),
                                              SystemMetricForDpi(cy, dpi), LR_DEFAULTCOLOR));
    };
    base::UniqueIcon big = load(SM_CXICON, SM_CYICON), small = load(SM_CXSMICON, SM_CYSMICON);
    if (!big || !small) return;  // not in the program: the class's icon stays
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, (LPARAM)big.get());
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, (LPARAM)small.get());
    bigIcon_ = std::move(big);
    smallIcon_ = std::move(small);
}

void Form::FitClient(const POINT* topLeft, SIZE extra) {
    int width = ScaleToDpi(clientWidth_, dpi_) + extra.cx, height = ScaleToDpi(clientHeight_, dpi_) + extra.cy;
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
    // The room the user gave the window beyond its design size, scaled too.
    RECT client;
    ::GetClientRect(hwnd_, &client);
    SIZE extra{std::max(0, ::MulDiv((int)client.right - ScaleToDpi(clientWidth_, dpi_), (int)dpi, (int)dpi_)),
               std::max(0, ::MulDiv((int)client.bottom - ScaleToDpi(clientHeight_, dpi_), (int)dpi, (int)dpi_))};
    dpi_ = dpi;
    // The old font stays alive until no control uses it any more.
    base::UniqueFont old = std::move(font_);
    font_ = MakeFont(dpi_);
    ::SendMessageW(hwnd_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
    // The place the system suggests keeps the window on the monitor it was
    // moved to; the size is the control table's at the new DPI.
    POINT at{};
    if (suggested) at = {suggested->left, suggested->top};
    // A maximised window keeps filling its monitor.
    if (!::IsZoomed(hwnd_)) FitClient(suggested ? &at : nullptr, extra);
    // Every descendant, depth first: a container before its children.
    ::EnumChildWindows(hwnd_, ApplyDpiToChild, (LPARAM)dpi_);
    ::GetClientRect(hwnd_, &client);
    laidOut_ = {client.right, client.bottom};
    if (tooltip_) {
        ::SendMessageW(tooltip_, WM_SETFONT, (WPARAM)font_.get(), FALSE);
        ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(kTipWidth, dpi_));
    }
    LoadIcons(dpi_);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

static BOOL CALLBACK PlaceChild(HWND child, LPARAM dpi) {
    if (Control* c = Control::FromHandle(child)) c->Place((UINT)dpi);
    return TRUE;
}

void Form::LayOut() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    if (client.right == laidOut_.cx && client.bottom == laidOut_.cy) return;
    laidOut_ = {client.right, client.bottom};
    // Depth first: a container has its new size before its children are placed in it.
    ::EnumChildWindows(hwnd_, PlaceChild, (LPARAM)dpi_);
    // Drawn whole at the new size, once the system has done with the change
    // (a maximised window's surface is made after its WM_SIZE): left to what
    // the system chooses to repaint, a maximised window missed whole groups
    // and a resized one kept pieces of old scroll bars.
    if (!repaintPosted_) repaintPosted_ = ::PostMessageW(hwnd_, kRepaintWhole, 0, 0) != FALSE;
}

SIZE Form::SmallestSize() const {
    // The frame the window really has around the client area it has now.
    RECT window, client;
    ::GetWindowRect(hwnd_, &window);
    ::GetClientRect(hwnd_, &client);
    return {window.right - window.left - client.right + ScaleToDpi(clientWidth_, dpi_),
            window.bottom - window.top - client.bottom + ScaleToDpi(clientHeight_, dpi_)};
}

bool Form::PlaceAt(const RECT& restored, bool maximized) {
    // The middle of its caption on a monitor that is there: a window the
    // user can take hold of and drag.
    const POINT caption{restored.left + (restored.right - restored.left) / 2,
                        restored.top + SystemMetricForDpi(SM_CYCAPTION, dpi_) / 2};
    if (::IsRectEmpty(&restored) || !::MonitorFromPoint(caption, MONITOR_DEFAULTTONULL)) return false;
    // Never smaller than the design size, whatever was kept.
    const SIZE smallest = SmallestSize();
    const int width = std::max((int)(restored.right - restored.left), (int)smallest.cx);
    const int height = std::max((int)(restored.bottom - restored.top), (int)smallest.cy);
    if (!::SetWindowPos(hwnd_, nullptr, restored.left, restored.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return false;
    placed_ = true;
    maximizeAtShow_ = maximized;
    return true;
}

void Form::Placement(RECT& restored, bool& maximized) const {
    maximized = ::IsZoomed(hwnd_) != FALSE;
    if (!maximized && !::IsIconic(hwnd_)) {
        ::GetWindowRect(hwnd_, &restored);
        return;
    }
    // The restored rectangle is kept in work-area coordinates: made the
    // screen's, as the other case gives them.
    WINDOWPLACEMENT wp{sizeof(wp)};
    ::GetWindowPlacement(hwnd_, &wp);
    restored = wp.rcNormalPosition;
    MONITORINFO mi{sizeof(mi)};
    if (::GetMonitorInfoW(::MonitorFromRect(&restored, MONITOR_DEFAULTTONEAREST), &mi))
        ::OffsetRect(&restored, mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top);
}

// System menu commands of ours: below the system's (0xF000 on), the low four
// bits clear as the system wants them.
static constexpr UINT kFirstSystemMenuId = 0x0100;

void Form::AddSystemMenuItem(const std::wstring& text, std::function<void()> onClick) {
    systemMenuItems_.push_back({text, std::move(onClick)});
    if (tooltip_) CreateSystemMenuItems();
}

void Form::CreateSystemMenuItems() {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (!menu) return;
    bool separated = false;
    for (size_t i = 0; i < systemMenuItems_.size(); ++i) {
        SystemMenuItem& item = systemMenuItems_[i];
        if (item.added) {
            separated = true;
            continue;
        }
        if (!separated) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        separated = true;
        ::AppendMenuW(menu, MF_STRING, kFirstSystemMenuId + 16 * i, item.text.c_str());
        item.added = true;
    }
}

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
    if (!shown_ && !placed_) {
        // Centred on the screen's work area.
        RECT wr, work;
        ::GetWindowRect(hwnd_, &wr);
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        int w = wr.right - wr.left, h = wr.bottom - wr.top;
        int x = work.left + ((work.right - work.left) - w) / 2;
        int y = work.top + ((work.bottom - work.top) - h) / 2;
        ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(hwnd_, !shown_ && maximizeAtShow_ ? SW_SHOWMAXIMIZED : SW_SHOW);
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
    case kRepaintWhole:
        repaintPosted_ = false;
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    case kCreateTooltip:
        CreateTooltip();
        CreateSystemMenuItems();
        return 0;
    case WM_SYSCOMMAND: {
        const UINT id = (UINT)(wp & 0xFFF0);
        if (id >= kFirstSystemMenuId && id < kFirstSystemMenuId + 16 * systemMenuItems_.size()) {
            const auto& onClick = systemMenuItems_[(id - kFirstSystemMenuId) / 16].onClick;
            if (onClick) Guarded(onClick);
            return 0;
        }
        break;
    }
    case WM_DPICHANGED:
        ChangeDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_GETMINMAXINFO:
        if (clientWidth_ > 0) {
            const SIZE smallest = SmallestSize();
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {smallest.cx, smallest.cy};
        }
        return 0;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED) LayOut();
        break;
    case WM_DESTROY:
        if (OnDestroy) OnDestroy();
        return 0;
    }
    return Container::WndProc(msg, wp, lp);
}

}  // namespace tk
