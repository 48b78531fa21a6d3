// A window of one colour captioned as Kestrune's: what the demo must not
// take for a picture of the program.
#include <windows.h>

static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(h, m, w, l);
}

int main() {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = inst;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BlankWindow";
    ::RegisterClassW(&wc);
    HWND h = ::CreateWindowW(L"BlankWindow", L"Kestrune V0 (blank)", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 100, 100,
                             566, 333, nullptr, nullptr, inst, nullptr);
    ::ShowWindow(h, SW_SHOW);
    ::UpdateWindow(h);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
