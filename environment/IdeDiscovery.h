#pragma once
#include <string>

// A process named "bds.exe" or "delphi32.exe" runs.
bool IsDelphiRunning();
// Ends every "DCC32.exe", "bds.exe" and "delphi32.exe".
void KillDelphiProcesses();
// The suite's design-time packages are registered in that IDE for the current user.
bool IsSuiteInstalled(const std::wstring& version);
