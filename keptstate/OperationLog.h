#pragma once
// The log that stays: every operation's log lines, as the window shows them,
// in a file of its own under %LOCALAPPDATA%\Kestrune\Logs\, named by the
// start's local date and time and the operation ("20261222-081500-编译.log").
// UTF-8 with a byte-order mark (Notepad of older Windows guesses the ANSI
// code page without one), CR LF line ends. Each line is written at once, so
// a program that ends abruptly leaves every line logged so far.
#include <windows.h>

#include <string>
#include <vector>

#include "base/UniqueHandle.h"

class OperationLog {
public:
    static constexpr size_t kKeptFiles = 50;

    // %LOCALAPPDATA%\Kestrune\Logs\ (ending in "\"); empty when the user has
    // no local application data folder.
    static std::wstring DefaultFolder();
    // "yyyymmdd-hhmmss-<operation>.log".
    static std::wstring FileName(const SYSTEMTIME& localTime, const std::wstring& operation);

    // Starts a new file for the operation in `folder`, made when missing; a
    // file of the same second and operation is never overwritten (" (2)" and
    // so on is added). Then keeps the newest kKeptFiles logs of the folder.
    // False, and no file, when it cannot be made.
    bool Open(const std::wstring& folder, const std::wstring& operation, const SYSTEMTIME& localTime);
    bool Open(const std::wstring& operation);  // in DefaultFolder(), now
    // Appends one line; false when it could not be written (the log goes on
    // without it). Nothing happens while no file is open.
    bool Add(const std::wstring& line);
    void Close();
    bool IsOpen() const { return (bool)file_; }
    // The open (or last) file's full path; empty before the first Open.
    const std::wstring& Path() const { return path_; }
    // Why the last Open or Add failed, as the system says it; empty when
    // nothing failed.
    std::wstring FailureReason() const;

    // The log files of the folder, oldest first: only names of our pattern.
    static std::vector<std::wstring> Files(const std::wstring& folder);
    // Removes all but the newest `keep` log files; other files stay.
    static void Prune(const std::wstring& folder, size_t keep = kKeptFiles);

private:
    base::UniqueFile file_;
    std::wstring path_;
    DWORD failure_ = 0;
};
