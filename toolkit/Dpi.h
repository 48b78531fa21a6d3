#pragma once
// Per-monitor DPI: the window's control table stays in 96-DPI units and is
// laid out scaled by the DPI of the monitor the window is on. The newer
// user32 functions are looked up at run time, so that Windows 7 still starts.
#include <windows.h>

namespace tk {

struct Bounds;

constexpr UINT kDesignDpi = 96;

// A length of the control table at `dpi`; exact at 96.
int ScaleToDpi(int value, UINT dpi);
// Scales the edges, not the sizes: controls that touch or keep a gap at 96
// still do at every scale, whatever the rounding.
Bounds ScaleToDpi(const Bounds& b, UINT dpi);

// The DPI of the monitor the window is on (GetDpiForWindow); before
// Windows 10 the system's.
UINT DpiOfWindow(HWND hwnd);
// The system's DPI: where a new top-level window starts.
UINT SystemDpi();
// AdjustWindowRectExForDpi, or AdjustWindowRectEx before Windows 10.
void AdjustWindowRectToDpi(RECT& r, DWORD style, DWORD exStyle, UINT dpi);
// GetSystemMetricsForDpi, or the system's metric scaled before Windows 10.
int SystemMetricForDpi(int index, UINT dpi);

}  // namespace tk
