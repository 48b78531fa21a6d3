#pragma once
// The IDEs installed on this machine, the running-IDE guard and the
// installed-suite probe.
#include <windows.h>

#include <string>
#include <vector>

// One IDE found: its version name as the version list shows it and the
// folder of its executable (ends in "\"), and what it has beside the 32-bit
// Delphi IDE.
struct InstalledIde {
    std::wstring version;
    std::wstring folder;
    bool has64BitIde = false;   // a 64-bit IDE in bin64 (IdePlatforms)
    bool hasCppBuilder = false;  // a C++ compiler in bin
    std::wstring app;            // the executable its "App" value names; empty when not known
};

// The installed IDEs in table order: a version counts when its "App" value
// (the current user's first, the machine's when that is empty) names an
// existing file. A value of the wrong type is described in `damaged` (one
// line each) and counts as empty, so the other versions are still looked at.
std::vector<InstalledIde> FindInstalledIdes(std::wstring& damaged);
// The version list's text for the IDE: its version name, marked when it has
// a 64-bit IDE.
std::wstring IdeListText(const InstalledIde& ide);
// The executable a double-click on the IDE starts (the 32-bit IDE).
std::wstring IdeExecutable(const InstalledIde& ide);

// A process named "bds.exe" or "delphi32.exe" runs, whichever it is.
bool IsDelphiRunning();

// The IDE executables of an installed IDE, whole paths: the one its "App"
// value names, the one a double-click starts and the 64-bit IDE's.
std::vector<std::wstring> IdeExecutables(const InstalledIde& ide);

// A running IDE executable of one of the IDEs looked for.
struct RunningIde {
    std::wstring version;
    DWORD processId = 0;
    std::wstring path;
    // "Delphi xe2（C:\...\bds.exe）"
    std::wstring Name() const;
};
// The running processes of the IDE executables of `ides`, matched by their
// whole path: an IDE elsewhere (another copy, a program of that name) is
// none of them.
std::vector<RunningIde> FindRunningIdes(const std::vector<InstalledIde>& ides);
// FindRunningIdes, one line each (RunningIde::Name).
std::vector<std::wstring> RunningIdes(const std::vector<InstalledIde>& ides);
// What ending one running IDE came to, in both languages.
struct EndedIde {
    bool ended = false;
    std::wstring text;     // "已结束正在运行的Delphi xe2（…，进程 123）。"
    std::wstring english;  // "ended the running Delphi IDE xe2 (…, process 123)."
};
// Ends exactly the processes found (each checked again to run the same
// executable), and says of each whether it ended.
std::vector<EndedIde> EndRunningIdes(const std::vector<RunningIde>& running);

// The suite's design-time packages ("dclcx*", "dcldx*" file names) are
// registered in that IDE for the current user; any letter case of the name.
bool IsSuiteInstalled(const std::wstring& version);
