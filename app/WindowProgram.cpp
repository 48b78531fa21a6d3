#include "app/WindowProgram.h"

#include <windows.h>

#include "app/MainWindow.h"
#include "keptstate/SessionLock.h"
#include "toolkit/Application.h"

namespace {

const wchar_t kAlreadyRunning[] = L"Kestrune 已在运行（可能正在命令行中执行操作），请等它结束后再试！";

// False when another Kestrune runs in this session: its window is brought
// to the front instead.
bool FirstInSession(SessionLock& session) {
    if (session.TryAcquire()) return true;
    if (!SessionLock::ShowRunningWindow())
        tk::Application::MessageBox(kAlreadyRunning, L"信息", MB_OK | MB_ICONINFORMATION);
    return false;
}

}  // namespace

int RunWindowProgram() {
    tk::Application::Initialize();
    SessionLock session;
    if (!FirstInSession(session)) return 0;

    MainWindow window;
    // No IDE found, or Cancel at the running-IDE question: the program ends
    // before the window is ever shown.
    if (!window.Create()) return 0;
    ::SetPropW(window.Handle(), SessionLock::WindowMark(), window.Handle());
    window.Show();
    tk::Application::Run(window);

    // The loop has ended: the window goes now, while its state is intact.
    window.KeepPlace();
    ::RemovePropW(window.Handle(), SessionLock::WindowMark());
    window.Destroy();
    return 0;
}
