#pragma once
// A note of the job files this program creates (the scripts and the registry
// edit tool in the temporary folder), kept in the current user's registry,
// so that files a killed run left behind can be removed at the next start.
//
// Each note names the file and the run that made it (process id and start
// time). At start, Sweep deletes the files of runs that no longer exist; a
// file still in use cannot be deleted and keeps its note for the next start.
// Only files directly in the given temporary folder whose names have a job
// file's shape are ever deleted, whatever the notes say.
#include <windows.h>

#include <string>
#include <vector>

class JobFileLedger {
public:
    JobFileLedger() = delete;

    // Below HKEY_CURRENT_USER.
    static const wchar_t* Key();

    // Notes a file before this process creates it, so that a kill right after
    // still leaves it noted. False when the note cannot be written.
    static bool Add(const std::wstring& path);
    // Drops the note of a file this process has deleted.
    static void Remove(const std::wstring& path);

    // Deletes the noted files of runs that have ended, in `tempFolder`, and
    // drops their notes; notes of files that are gone already, or that are no
    // job files there, are dropped too. Returns the files it deleted.
    static std::vector<std::wstring> Sweep(const std::wstring& tempFolder);

    // "XXXXXXXX.XXX.bat" (letters and digits) or "RegeditEx.exe".
    static bool IsJobFileName(const std::wstring& name);
};
