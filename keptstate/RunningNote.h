#pragma once
// A note under HKEY_CURRENT_USER\Software\Kestrune that an operation runs:
// written when its steps are about to start, removed when it has ended. A
// note found at the next start tells of a run that was cut short (Kestrune
// killed, the machine shut down): which operation, which versions, and the
// backups it made of the IDEs' settings.
#include <string>
#include <vector>

struct RunningNote {
    std::wstring operation;               // its verb: "编译", "安装", "卸载"
    std::vector<std::wstring> versions;   // as the version list names them
    std::vector<std::wstring> backups;    // the backup files made so far

    static constexpr const wchar_t* kValue = L"Running";

    // Writes the note (the whole of it, each time); false when it cannot.
    static bool Write(const RunningNote& note);
    static void Remove();
    // Adds a backup file to the note of the run in progress (none: nothing).
    static void AddBackup(const std::wstring& file);
    // The note of a run that did not end, removed as it is read; empty
    // operation when there is none.
    static RunningNote Take();
    // The note as it stands, left in place.
    static RunningNote Read();

    // What the next start says of it: what was cut short and how to set it
    // right.
    std::wstring Message() const;
};
