// Kestrune.com: the console companion of Kestrune.exe. Typed as "Kestrune"
// in cmd.exe it is found before the window program (PATHEXT lists .COM
// first), and cmd.exe and build runners wait for it like any console tool.
#include "console/ConsoleMain.h"

int wmain(int argc, wchar_t** argv) { return kc::ConsoleProgramMain(argc, argv); }
