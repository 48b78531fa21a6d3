#pragma once
// The window's task bar button: a run's progress in it, and a flash that
// calls the user back when a run ends while another window is in front.
// The shell's task bar object is made when first needed (ole32 is loaded
// then); where there is none (before Windows 7, or no shell), the button
// simply shows nothing.
#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

namespace tk {

class TaskbarButton {
public:
    explicit TaskbarButton(HWND window = nullptr) : window_(window) {}
    // With a task bar object of the caller's (one reference is taken over).
    TaskbarButton(HWND window, ITaskbarList3* list) : window_(window), list_(list), tried_(true) {}
    ~TaskbarButton();
    TaskbarButton(const TaskbarButton&) = delete;
    TaskbarButton& operator=(const TaskbarButton&) = delete;

    void SetWindow(HWND window) { window_ = window; }
    // `done` of `total`; shown red once `failed`.
    void SetProgress(uint64_t done, uint64_t total, bool failed);
    // No progress any more.
    void Clear();
    // Flashes the button until the window comes to the front; nothing when
    // it is in front already.
    void FlashUnlessInFront();

private:
    ITaskbarList3* List();
    HWND window_;
    ITaskbarList3* list_ = nullptr;
    bool tried_ = false;
};

}  // namespace tk
