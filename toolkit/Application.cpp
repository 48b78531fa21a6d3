#include "toolkit/Application.h"

#include <utility>

#include <commctrl.h>
#include <ole2.h>

#include <exception>

#include "toolkit/Controls.h"
#include "base/Exceptions.h"
#include "base/SystemDlls.h"
#include "base/Text.h"

namespace tk {

Form* Application::mainForm_ = nullptr;
bool Application::terminated_ = false;
void (*Application::errorReport_)(const std::wstring& message) noexcept = nullptr;

void Application::SetErrorReport(void (*report)(const std::wstring& message) noexcept) { errorReport_ = report; }

void Application::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                              ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
}

void Application::EnsureOle() {
    // Only the shell's folder dialog needs it; starting OLE costs the
    // program's start-up a few milliseconds, so it waits until then.
    static bool started = false;
    if (!started) started = SUCCEEDED(base::sys::OleInitialize());
}

HWND Application::MainWindow() { return mainForm_ ? mainForm_->Handle() : nullptr; }

HINSTANCE Application::Instance() { return ::GetModuleHandleW(nullptr); }

const wchar_t* Application::Title() { return L"Kestrune"; }

bool Application::PreTranslate(MSG& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // Tab and arrow navigation between the controls of a form.
    HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && dynamic_cast<Form*>(Control::FromHandle(root)) && ::IsDialogMessageW(root, &msg)) return true;
    return false;
}

void Application::Run(Form& mainForm) {
    mainForm_ = &mainForm;
    PumpUntil([] { return terminated_; });
}

void Application::DeliverPendingMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void Application::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        DeliverPendingMessages();
        if (done && done()) return;
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            DWORD spent = ::GetTickCount() - start;
            if (spent >= timeoutMs) return;
            wait = timeoutMs - spent;
        }
        ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void Application::ShowError(const std::wstring& message) noexcept {
    if (errorReport_) {
        errorReport_(message);
        return;
    }
    HWND owner = ::GetActiveWindow();
    if (!owner) owner = MainWindow();
    ::MessageBoxW(owner, message.c_str(), Title(), MB_OK | MB_ICONERROR);
}

void Application::HandleException() noexcept {
    try {
        throw;
    } catch (const base::SilentAbort&) {
        // The silent abort: the handler ends, nobody is told.
    } catch (const base::Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(base::ToWide(e.what()));
    } catch (...) {
        ShowError(L"Unknown error.");
    }
}

int Application::CautiousAnswer(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:  // every other kind has a Cancel button
        return IDCANCEL;
    }
}

namespace {

// The Help button's call of the box that is open (boxes of the one UI thread
// nest: each keeps the one before it and puts it back).
std::function<void()>* g_onHelp = nullptr;
void CALLBACK HelpClicked(LPHELPINFO) {
    if (g_onHelp && *g_onHelp) (*g_onHelp)();
}

}  // namespace

int Application::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
    return MessageBox(text, caption, flags, nullptr);
}

int Application::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags,
                            std::function<void()> onHelp) {
    // Once the program is ending nobody is there to answer.
    if (terminated_) return CautiousAnswer(flags);
    HWND owner = ::GetActiveWindow();
    if (!owner) owner = MainWindow();
    int answer = 0;
    if (!onHelp) {
        answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    } else {
        MSGBOXPARAMSW params{sizeof params};
        params.hwndOwner = owner;
        params.lpszText = text.c_str();
        params.lpszCaption = caption.c_str();
        params.dwStyle = flags | MB_HELP;
        params.lpfnMsgBoxCallback = HelpClicked;
        std::function<void()>* outer = std::exchange(g_onHelp, &onHelp);
        answer = ::MessageBoxIndirectW(&params);
        g_onHelp = outer;
    }
    // A box ended by a quit (the main window closed while it was open, or a
    // quit posted to the thread) was not answered, whatever it returns. Its
    // loop leaves the quit queued for the main loop.
    MSG quit;
    if (answer == 0 || ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return CautiousAnswer(flags);
    return answer;
}

}  // namespace tk
