// Kestrune: builds and registers a VCL component suite in the Delphi IDEs
// found on the machine.
#include <windows.h>

#include "app/MainWindow.h"
#include "console/ConsoleMain.h"
#include "toolkit/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // With arguments: the command line, without a window.
    if (__argc > 1) return kc::WindowProgramMain();
    tk::Application::Initialize();

    MainWindow window;
    // No IDE found, or Cancel at the running-IDE question: the program ends
    // before the window is ever shown.
    if (!window.Create()) return 0;
    window.Show();
    tk::Application::Run(window);

    // The loop has ended: the window goes now, while its state is intact.
    window.Destroy();
    return 0;
}
