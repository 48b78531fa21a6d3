// RegeditEx: one registry change per call, for the install and uninstall
// scripts. Reads no input and shows no window; a failure prints one line
// with "error" in it, which the script's output interpreter logs.
#include "regeditex/RegeditExCore.h"
#include "base/Text.h"

int wmain() {
    // The raw line, not the runtime's argv: the scripts' nested quotes need
    // our own splitting rule.
    std::wstring line = ::GetCommandLineW();
    regeditex::Outcome outcome = regeditex::Run(regeditex::SplitArguments(regeditex::SkipProgramName(line)));
    if (!outcome.message.empty()) {
        // The main program decodes console output in the ANSI code page.
        std::string bytes = base::FromWide(outcome.message + L"\r\n", CP_ACP);
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        if (out && out != INVALID_HANDLE_VALUE) ::WriteFile(out, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    }
    return outcome.exitCode;
}
