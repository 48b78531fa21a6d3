// Notes and writes the job files named on its command line, as a run of
// Kestrune does, and ends without deleting them: a run that was killed.
// With "--hold" first it stays until it is ended.
#include <windows.h>

#include <cstdio>
#include <string>

#include "keptstate/JobFileLedger.h"
#include "base/Text.h"

int main(int argc, char** argv) {
    bool hold = argc > 1 && std::string(argv[1]) == "--hold";
    for (int i = hold ? 2 : 1; i < argc; ++i) {
        const std::wstring path = base::ToWide(argv[i], CP_ACP);
        if (!JobFileLedger::Add(path)) return 2;
        base::WriteFileBytes(path, "@echo off\r\n");
    }
    if (hold) {
        std::puts("holding");
        std::fflush(stdout);
        ::Sleep(INFINITE);
    }
    return 0;
}
