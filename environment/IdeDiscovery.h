#pragma once
#include <string>

// A process named "bds.exe" or "delphi32.exe" runs.
bool IsDelphiRunning();
// Ends every "DCC32.exe", "bds.exe" and "delphi32.exe".
void KillDelphiProcesses();
// The suite's design-time packages ("dclcx*", "dcldx*" file names) are
// registered in that IDE for the current user; any letter case of the name.
bool IsSuiteInstalled(const std::wstring& version);
