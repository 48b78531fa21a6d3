#pragma once
// Backups of registry keys of the current user, as .reg files that the
// system's registry editor imports ("Windows Registry Editor Version 5.00",
// UTF-16 LE with a byte-order mark, CR LF), and their restore.
//
// A backup covers a set of keys, each with everything below it. Every covered
// key is written as "[-key]" (the key goes) followed, when it existed, by the
// key and its subkeys with all their values. Importing the file therefore
// gives back exactly what was there: values and keys made since go again, and
// a key that did not exist is removed.
//
// Comment lines of ours identify the file as a Kestrune backup and name the
// IDE version it belongs to and the keys it covers; a restore refuses a file
// without them.
#include <windows.h>

#include <string>
#include <vector>

class RegistryBackup {
public:
    RegistryBackup() = delete;

    // How many backups the folder keeps; older ones are deleted.
    static constexpr size_t kKeep = 50;

    // "%LOCALAPPDATA%\Kestrune\Backups\" (ending in "\"); empty when the
    // local application data folder is unknown.
    static std::wstring DefaultFolder();

    // The text of a backup of `keys` (paths below HKEY_CURRENT_USER, without
    // the root's name) for `version`. Keys below another key of the set are
    // part of that key's backup.
    static std::wstring ExportText(const std::wstring& version, const std::vector<std::wstring>& keys);

    // Writes a backup into `folder` (made when missing) as
    // "<version>-<yyyyMMdd>-<HHmmss>.reg" (with "-2", "-3"... when that name is
    // taken), then deletes the oldest backups beyond kKeep. Returns the file's
    // path, or empty with `error` set; nothing is left half written.
    static std::wstring Backup(const std::wstring& version, const std::vector<std::wstring>& keys,
                               const std::wstring& folder, std::wstring& error);

    // What a backup file holds, read and checked whole.
    struct Entry {
        enum Kind { DeleteKey, Key, Value } kind = Key;
        std::wstring key;   // below HKEY_CURRENT_USER
        std::wstring name;  // value name; empty for the default value
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct Contents {
        std::wstring version;
        std::vector<std::wstring> keys;  // the keys the backup covers
        std::vector<Entry> entries;
    };
    // False, with `error` set, for a file that is not a Kestrune backup or
    // does not read as one (also any key outside the keys it covers).
    static bool Read(const std::wstring& file, Contents& contents, std::wstring& error);
    static bool Parse(const std::wstring& text, Contents& contents, std::wstring& error);

    // Puts the covered keys back as the backup holds them. The whole file is
    // read and checked before anything changes; false with `error` set.
    static bool Restore(const std::wstring& file, std::wstring& version, std::wstring& error);
    static bool Apply(const Contents& contents, std::wstring& error);
};
