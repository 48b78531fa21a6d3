#pragma once
// Backups of registry keys of the current user, as .reg files that the
// system's registry editor imports (registry/RegFile), and their restore.
// Where they are kept: keptstate/BackupFolder.
//
// A backup covers a set of keys, each with everything below it. Every covered
// key is written as "[-key]" (the key goes) followed, when it existed, by the
// key and its subkeys with all their values. Importing the file therefore
// gives back exactly what was there: values and keys made since go again, and
// a key that did not exist is removed.
//
// Comment lines of ours identify the file as a Kestrune backup and name the
// IDE version it belongs to and the keys it covers; a last line ends it, so
// that a file cut short is told from a whole one. A restore takes only a
// file of exactly that shape: each covered key's "[-key]" in turn, every
// section inside the key before it, the end line last.
#include <windows.h>

#include <string>
#include <vector>

#include "registry/Registry.h"

class RegistryBackup {
public:
    RegistryBackup() = delete;

    // The text of a backup of `keys` (paths below HKEY_CURRENT_USER, without
    // the root's name) for `version`. Keys below another key of the set are
    // part of that key's backup. Throws base::Exception when a key cannot be read.
    static std::wstring ExportText(const std::wstring& version, const std::vector<std::wstring>& keys);

    // Whether the file begins as our backups begin.
    static bool IsBackupFile(const std::wstring& file);

    // What a backup file holds, read and checked whole.
    struct Entry {
        enum Kind { DeleteKey, Key, Value } kind = Key;
        std::wstring key;   // below HKEY_CURRENT_USER
        std::wstring name;  // value name; empty for the default value
        reg::RegValue value;
    };
    struct Contents {
        std::wstring version;
        std::vector<std::wstring> keys;  // the keys the backup covers
        std::vector<Entry> entries;
    };
    // Why a file is refused, in Chinese and in English.
    struct Problem {
        std::wstring text;
        std::wstring english;
    };
    // False, with `problem` set, for a file that is not a whole Kestrune
    // backup or does not read as one.
    static bool Read(const std::wstring& file, Contents& contents, Problem& problem);
    static bool Parse(const std::wstring& text, Contents& contents, Problem& problem);
    // False, with `problem` set, when the backup covers a key that is not
    // one of `allowed` (paths below HKEY_CURRENT_USER; letter case aside).
    static bool CoversOnly(const Contents& contents, const std::vector<std::wstring>& allowed, Problem& problem);

    // Puts the covered keys back as the backup holds them, whole or not at
    // all: the keys' state now is exported first, and when a write fails it
    // is put back (`putBack` says whether that worked). False with `problem`
    // set.
    static bool Apply(const Contents& contents, Problem& problem, bool& putBack);
    // Read, then Apply.
    static bool Restore(const std::wstring& file, std::wstring& version, Problem& problem);
};
