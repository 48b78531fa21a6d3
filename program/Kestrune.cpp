// Kestrune: builds and registers a VCL component suite in the Delphi IDEs
// found on the machine.
#include <windows.h>

#include "app/WindowProgram.h"
#include "console/ConsoleMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // With arguments: the command line, without a window.
    if (__argc > 1) return kc::WindowProgramMain();
    return RunWindowProgram();
}
