// The baseline: a bare Win32 program that shows one empty window.
#include <windows.h>

static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // DefWindowProcW destroys the window on WM_CLOSE, and the quit message posted here is what
    // then makes GetMessageW return 0.
    if (m == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(h, m, w, l);
}

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = inst;
    // A class brush given as a system colour is its index plus one, so that index 0 differs from
    // null.
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BareWindow";
    ::RegisterClassW(&wc);
    HWND h = ::CreateWindowW(L"BareWindow", L"Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                             CW_USEDEFAULT, 566, 333, nullptr, nullptr, inst, nullptr);
    ::ShowWindow(h, SW_SHOW);
    ::UpdateWindow(h);
    MSG msg;
    // GetMessageW returns -1 on failure, so a plain nonzero test would keep looping.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
