#pragma once
// The console front end's entry points.
#include <string>
#include <vector>

#include "console/ConsoleOutput.h"

namespace kc {

// Runs one command line (without the program name) and returns its exit code.
int RunCommandLine(const std::vector<std::wstring>& args, ConsoleOutput& output);

// Kestrune.com: the standard handles it was given. Without arguments it
// starts the window program beside it, as typing "Kestrune" did before.
int ConsoleProgramMain(int argc, wchar_t** argv);

// Kestrune.exe started with arguments: the standard handles it was given
// (a build runner's pipes, a redirection), else the console of the program
// that started it, else a console of its own that stays until a key is hit.
int WindowProgramMain();

}  // namespace kc
