#pragma once
// Putting a backup of an IDE's keys back, written once for any front end:
// which files it takes (a whole backup of the shape Kestrune writes, of a
// version of the table, covering only that version's backed-up keys and
// nothing else), whose running IDE would stand in its way, what its preview
// lists, what it asks, that it backs up the keys as they are before it
// changes anything, and what it names afterwards. The front end says the
// lines, answers the question and holds the session's lock.
#include <string>
#include <vector>

#include "environment/IdeDiscovery.h"
#include "registry/RegistryBackup.h"

namespace restore {

// A backup file that may be restored, read whole.
struct Backup {
    std::wstring file;
    std::wstring version;  // a version of the table, lower case
    RegistryBackup::Contents contents;
};

// False, with `why` set, for a file a restore does not take.
bool Accept(const std::wstring& file, Backup& backup, RegistryBackup::Problem& why);

// The installed IDEs of the backup's version: one of them running holds the
// keys a restore changes.
std::vector<InstalledIde> IdesInTheWay(const Backup& backup);

// A line to say and whether it is one of the run's key lines (said even
// when the front end says little).
struct Said {
    std::wstring text;
    bool key = true;
};

// What a preview lists: each covered key, what the backup holds of it.
std::vector<Said> PreviewLines(const Backup& backup);

// The question asked before anything is written.
std::wstring Question(const Backup& backup);

// The keys as they are now, backed up where the user finds backups; the
// file, or empty with `said` telling why (then nothing may be changed).
std::wstring BackUpFirst(const Backup& backup, std::vector<Said>& said);

// Puts the backup back (whole or not at all) once `before` holds the keys
// as they were; true when it did. `said`: what happened, and what the
// restored keys name that is not there.
bool PutBack(const Backup& backup, const std::wstring& before, std::vector<Said>& said);

}  // namespace restore
