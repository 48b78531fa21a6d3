#include "keptstate/SessionLock.h"

SessionLock::~SessionLock() {
    if (held_) ::ReleaseMutex(mutex_.get());
}

bool SessionLock::TryAcquire() {
    if (held_) return true;
    if (!mutex_) mutex_.reset(::CreateMutexW(nullptr, FALSE, Name()));
    // Without a mutex nothing can be told apart: better to run than to refuse.
    if (!mutex_) return held_ = true;
    const DWORD w = ::WaitForSingleObject(mutex_.get(), 0);
    held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    return held_;
}

namespace {

BOOL CALLBACK FindMarked(HWND hwnd, LPARAM found) {
    if (::GetPropW(hwnd, SessionLock::WindowMark()) && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool SessionLock::ShowRunningWindow() {
    HWND window = nullptr;
    ::EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&window));
    if (!window) return false;
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    // A question the window asks is what the user must see first.
    HWND front = ::GetLastActivePopup(window);
    ::SetForegroundWindow(front && ::IsWindowVisible(front) ? front : window);
    return true;
}
