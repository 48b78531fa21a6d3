#pragma once
// What Kestrune says about itself (the About box, --version) and the lines
// a run's log begins with, so that a log attached to a question tells what
// ran, on what, with which program.
#include <windows.h>

#include <string>
#include <vector>

#include "jobs/JobEngine.h"

namespace facts {

// "1.6.0", from the build.
std::wstring Version();
// The About box's lines: name and version, copyright, licence, and where
// the logs, the registry backups and the settings are.
std::vector<std::wstring> AboutLines();

// "系统：Windows 10.0.19045（x64），处理器 8 个，内存 16 GB".
std::wstring MachineLine();

// The head of a run's log: Kestrune's version, the operation, the options,
// the suite folder, each ticked IDE with its folder and compiler, the
// Windows version and the machine's processors, and the start time. `commandLine`: the run's arguments, when it has them.
std::vector<std::wstring> RunHeader(const std::wstring& operation, const JobRequest& request,
                                    const SYSTEMTIME& localTime, const std::wstring& commandLine = L"");

}  // namespace facts
