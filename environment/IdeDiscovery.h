#pragma once
// The IDEs installed on this machine, the running-IDE guard and the
// installed-suite probe.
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

// A process named "bds.exe" or "delphi32.exe" runs.
bool IsDelphiRunning();
// Every running IDE, one line each: the version of `ides` whose executable
// it is and its path ("Delphi xe2（C:\...\bds.exe）"), or its path alone
// ("Delphi（C:\...\bds.exe）").
std::vector<std::wstring> RunningIdes(const std::vector<InstalledIde>& ides);
// Ends every "bds.exe" and "delphi32.exe": the IDEs the user agreed to end
// (a compiler of the user's own is none of ours).
void KillDelphiProcesses();
// The suite's design-time packages ("dclcx*", "dcldx*" file names) are
// registered in that IDE for the current user; any letter case of the name.
bool IsSuiteInstalled(const std::wstring& version);
