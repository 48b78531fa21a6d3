#pragma once
// Ctrl+C, Ctrl+Break and the closing of the console become one stop request,
// handled on the thread that made the StopRequest, in its message wait
// (JobEngine::Run waits in the one pump), as a click on the stop button would be.
#include <windows.h>

#include <atomic>
#include <functional>

#include "base/UniqueHandle.h"

namespace kc {

class StopRequest {
public:
    // Installs the console handler; at most one instance at a time.
    explicit StopRequest(std::function<void()> onStop);
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    bool Requested() const { return requested_; }
    // The run has cleaned up: a handler that holds back the closing of the
    // console may let it go.
    void Finished();

    // What the system calls on a thread of its own for a console event; the
    // tests call it too. TRUE: the event is ours (the process goes on).
    static BOOL WINAPI OnConsoleEvent(DWORD event);

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

    std::function<void()> onStop_;
    HWND window_ = nullptr;
    base::UniqueHandle finished_;
    std::atomic<bool> requested_{false};
};

}  // namespace kc
