#include "console/StopRequest.h"

#include "toolkit/Application.h"

namespace kc {

namespace {

constexpr UINT kStopMessage = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"KestruneConsoleStop";
// The system ends the process some seconds after a close event whatever the
// handler does; clean-up gets most of that time.
constexpr DWORD kCloseGraceMs = 4000;

std::atomic<StopRequest*> g_current{nullptr};

}  // namespace

StopRequest::StopRequest(std::function<void()> onStop)
    : onStop_(std::move(onStop)), finished_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    ::RegisterClassW(&wc);  // fails harmlessly when registered before
    window_ = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, (LONG_PTR)this);
    g_current = this;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequest::~StopRequest() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_current = nullptr;
    Finished();
    if (window_) ::DestroyWindow(window_);
}

void StopRequest::Finished() {
    if (finished_) ::SetEvent(finished_.get());
}

BOOL WINAPI StopRequest::OnConsoleEvent(DWORD event) {
    StopRequest* self = g_current;
    if (!self) return FALSE;
    self->requested_ = true;
    ::PostMessageW(self->window_, kStopMessage, 0, 0);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(self->finished_.get(), kCloseGraceMs);
    return TRUE;
}

LRESULT CALLBACK StopRequest::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kStopMessage) {
        auto* self = (StopRequest*)::GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        // No exception may cross into the system: it goes to the report.
        try {
            if (self && self->onStop_) self->onStop_();
        } catch (...) {
            tk::Application::HandleException();
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace kc
