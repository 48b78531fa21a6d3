#pragma once
// Processes by executable name, and the program's own file.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

class Processes {
public:
    Processes() = delete;
    // True when a running process has one of these executable names (ASCII
    // case ignored): one look at the process list for all of them.
    static bool CheckAnyProcess(std::initializer_list<const wchar_t*> names);
    // The executable of every running process of one of these names, as a
    // whole path (the bare name when the process does not tell its path).
    static std::vector<std::wstring> RunningExecutables(std::initializer_list<const wchar_t*> names);
    // Ends every process of that name except this one; true when at least
    // one was opened for termination.
    static bool KillProcess(const std::wstring& exeName);

    struct Running {
        DWORD id = 0;
        std::wstring path;  // its executable's whole path; empty when it does not tell
    };
    // The running processes whose executable is one of `paths` (whole
    // paths, letter case ignored, short and long forms alike).
    static std::vector<Running> RunningFrom(const std::vector<std::wstring>& paths);
    // Ends the process `id` when it still runs `running.path` (the id of a
    // process that ended may be reused), and waits for its end; true when it
    // has ended.
    static bool EndProcess(const Running& running, DWORD waitMs = 10000);
    // The whole path of the program's executable, however long; "C:\" when
    // the system gives none.
    static std::wstring GetSelfFileName();
    static std::wstring GetSelfPath();  // ends in "\"
};
