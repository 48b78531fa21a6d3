// Kestrune: builds and registers a VCL component suite in the Delphi IDEs
// found on the machine.
#include <windows.h>

#include "app/MainUnit.h"
#include "toolkit/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    tk::Application::Initialize();

    // Creation runs FormCreate, which may end the process before the
    // window is ever shown.
    Form1 = new TForm1();
    Form1->CreateForm();
    Form1->Show();
    tk::Application::Run(*Form1);

    // The loop has ended: the window goes now, while the shared state is intact.
    Form1->Destroy();
    return 0;
}
