#pragma once
// The folder of registry backups, %LOCALAPPDATA%\Kestrune\Backups\: each
// install and uninstall writes one (registry/RegistryBackup) before it
// changes anything; the newest kKeep stay.
#include <string>
#include <vector>

class BackupFolder {
public:
    BackupFolder() = delete;

    // How many backups the folder keeps; older ones are deleted.
    static constexpr size_t kKeep = 50;

    // "%LOCALAPPDATA%\Kestrune\Backups\" (ending in "\"); empty when the
    // local application data folder is unknown.
    static std::wstring DefaultFolder();

    // Writes a backup of `keys` for `version` into `folder` (made when
    // missing) as "<version>-<yyyyMMdd>-<HHmmss>.reg" (with "-2", "-3"...
    // when that name is taken), then deletes the oldest backups beyond kKeep.
    // Returns the file's path, or empty with `error` set; nothing is left
    // half written.
    static std::wstring Backup(const std::wstring& version, const std::vector<std::wstring>& keys,
                               const std::wstring& folder, std::wstring& error);

    // The folder's backups (files of other kinds left out), oldest first.
    static std::vector<std::wstring> Files(const std::wstring& folder);
};
