#include "toolkit/Taskbar.h"

#include <shobjidl.h>

#include "toolkit/Application.h"
#include "base/SystemDlls.h"

namespace tk {

TaskbarButton::~TaskbarButton() {
    if (list_) list_->Release();
}

ITaskbarList3* TaskbarButton::List() {
    if (tried_ || !window_) return list_;
    tried_ = true;
    void* made = nullptr;
    try {
        Application::EnsureOle();
        if (FAILED(base::sys::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &made)))
            made = nullptr;
    } catch (...) {
        made = nullptr;  // no ole32: a button without progress, the run goes on
    }
    if (!made) return nullptr;
    list_ = static_cast<ITaskbarList3*>(made);
    if (FAILED(list_->HrInit())) {
        list_->Release();
        list_ = nullptr;
    }
    return list_;
}

void TaskbarButton::SetProgress(uint64_t done, uint64_t total, bool failed) {
    ITaskbarList3* list = List();
    if (!list || total == 0) return;
    list->SetProgressState(window_, failed ? TBPF_ERROR : TBPF_NORMAL);
    list->SetProgressValue(window_, done, total);
}

void TaskbarButton::Clear() {
    // Nothing to clear on a button that was never given progress.
    if (list_) list_->SetProgressState(window_, TBPF_NOPROGRESS);
}

void TaskbarButton::FlashUnlessInFront() {
    if (!window_ || ::GetForegroundWindow() == window_) return;
    FLASHWINFO info{sizeof(info), window_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    ::FlashWindowEx(&info);
}

}  // namespace tk
