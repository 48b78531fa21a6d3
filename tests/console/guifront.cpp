// A window-subsystem program that hands its arguments to the console front
// end exactly as Kestrune.exe does when started with arguments: the tests
// check that path without the window program's start-up.
#include <windows.h>

#include "console/ConsoleMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return kc::WindowProgramMain(); }
