#pragma once
// The application object: message loop, the standard error box and the
// exception barrier every window procedure and event goes through.
#include <windows.h>

#include <functional>
#include <string>

namespace tk {

class Form;

class Application {
public:
    static void Initialize();
    // OLE on the UI thread, as the shell's new-style dialogs need it.
    static void EnsureOle();
    // Runs the message loop until the main form is destroyed.
    static void Run(Form& mainForm);
    // The one message pump of the program: waits until `done()` is true or
    // `timeoutMs` has passed (INFINITE: no limit), dispatching every message
    // meanwhile as the main loop does. Messages sent from other threads (the
    // console reader's lines) are served in the wait too.
    static void PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = INFINITE);
    // Dispatches every message pending for this thread.
    static void DeliverPendingMessages();
    static HWND MainWindow();
    static HINSTANCE Instance();
    static const wchar_t* Title();  // the caption of the standard boxes

    // To be called from inside a catch block: the silent abort is swallowed,
    // everything else is shown in the standard error box.
    static void HandleException() noexcept;
    // The standard error box with the given text (or the report a front end
    // without windows put in its place).
    static void ShowError(const std::wstring& message) noexcept;
    static void SetErrorReport(void (*report)(const std::wstring& message) noexcept);
    // A message box owned by the main window (or by nobody before it exists).
    // A box ended by a quit, and every box once the program is ending, gives
    // the cautious answer instead of the one the box reports.
    static int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);
    // The same with a Help button, which calls `onHelp` while the box stays open.
    static int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags,
                          std::function<void()> onHelp);
    // The answer that changes nothing for a box of these MB_* flags: Cancel,
    // No for a Yes/No box, Abort, or OK for a box that has only OK.
    static int CautiousAnswer(UINT flags);

    // Lets one pumping wait dispatch a message as the main loop would. A quit
    // taken by such a wait is kept: the main loop ends once the handler that
    // waited has returned.
    static bool PreTranslate(MSG& msg);
    static bool Terminated() { return terminated_; }

private:
    static Form* mainForm_;
    static void (*errorReport_)(const std::wstring& message) noexcept;
    static bool terminated_;
    friend class Form;
};

// Runs f, handing any exception to the application object.
template <typename F>
void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        Application::HandleException();
    }
}

}  // namespace tk
