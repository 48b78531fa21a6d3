/*
 * Turns 96-DPI lengths into pixels and asks Windows for DPI, frame and metric values. User32Proc
 * finds a newer user32 function by name, and each caller keeps the pointer in a static, so the
 * lookup runs once. Where the pointer is null, the older call answers, with SystemDpi as the
 * common fallback.
 */
#include "toolkit/Dpi.h"

#include "toolkit/Controls.h"

namespace tk {

namespace {

FARPROC User32Proc(const char* name) {
    static HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? ::GetProcAddress(user32, name) : nullptr;
}

template <typename F>
F Lookup(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(User32Proc(name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

}  // namespace

int ScaleToDpi(int value, UINT dpi) { return dpi == kDesignDpi ? value : ::MulDiv(value, (int)dpi, kDesignDpi); }

Bounds ScaleToDpi(const Bounds& b, UINT dpi) {
    // Width and height are differences of rounded edges. At 120 DPI, left 1 and width 1 give edges
    // 1 and 3, so width 2; a neighbour at 2 also starts at 3.
    int left = ScaleToDpi(b.left, dpi), top = ScaleToDpi(b.top, dpi);
    return {left, top, ScaleToDpi(b.left + b.width, dpi) - left, ScaleToDpi(b.top + b.height, dpi) - top};
}

UINT SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? (UINT)dpi : kDesignDpi;
}

UINT DpiOfWindow(HWND hwnd) {
    static auto getDpiForWindow = Lookup<GetDpiForWindowFn>("GetDpiForWindow");
    UINT dpi = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;
    return dpi ? dpi : SystemDpi();
}

void AdjustWindowRectToDpi(RECT& r, DWORD style, DWORD exStyle, UINT dpi) {
    static auto adjustForDpi = Lookup<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, dpi)) ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
}

int SystemMetricForDpi(int index, UINT dpi) {
    static auto metricsForDpi = Lookup<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (metricsForDpi) return metricsForDpi(index, dpi);
    // The plain metric already holds for the system's DPI, so it is scaled from that, not from 96:
    // 20 at 120 becomes 24 at 144.
    return ::MulDiv(::GetSystemMetrics(index), (int)dpi, (int)SystemDpi());
}

}  // namespace tk
