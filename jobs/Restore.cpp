/*
 * Restores the registry keys of one Delphi version from a backup file, as separate steps that a
 * front end calls in turn. Accept reads and checks the file and fills the Backup that the other
 * functions only read, so it has to succeed first. BackUpFirst then saves the present state of the
 * same keys, and the path it returns goes to PutBack, which names it if the registry could not be
 * rolled back. An empty path means PutBack must not be called.
 */
#include "jobs/Restore.h"

#include <algorithm>

#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "environment/SuiteRegistration.h"
#include "keptstate/BackupFolder.h"
#include "keptstate/InstallNote.h"

namespace restore {

namespace {

std::wstring Quoted(const std::wstring& s) { return L"\u201c" + s + L"\u201d"; }

// Each restored package entry whose file is not there: the IDE would fail
// to load it, and an install puts back only what it copies.
void NameMissingFiles(const RegistryBackup::Contents& contents, std::vector<Said>& said) {
    for (const RegistryBackup::Entry& e : contents.entries) {
        // In a package list the value's name is the file's path, so the unnamed default value has
        // nothing to check.
        if (e.kind != RegistryBackup::Entry::Value || e.name.empty()) continue;
        const std::wstring key = base::LowerAscii(e.key);
        // Registry key names ignore case, hence the lower-case comparison. The leading backslash
        // keeps the match to whole key names: a key ending in "Old Known Packages" is not taken
        // for a list.
        if (!key.ends_with(L"\\known packages") && !key.ends_with(L"\\" + base::LowerAscii(KnownPackages64Key))) continue;
        if (base::FileExists(e.name)) continue;
        said.push_back({L"注意：恢复的值 [HKEY_CURRENT_USER\\" + e.key + L"] " + Quoted(e.name) +
                        L" 指向的文件不存在。note: the restored value names a file that does not exist."});
    }
}

}  // namespace

// The checks build on each other: the version comes from the contents read, and the keys allowed
// come from the version. The backup is filled along the way, so after false its fields may be
// partly set and are not to be used.
bool Accept(const std::wstring& file, Backup& backup, RegistryBackup::Problem& why) {
    backup.file = file;
    if (!RegistryBackup::Read(file, backup.contents, why)) return false;
    const std::vector<std::wstring> versions = DelphiVersion::VersionNames();
    backup.version = base::LowerAscii(backup.contents.version);
    if (std::find(versions.begin(), versions.end(), backup.version) == versions.end()) {
        why = {L"版本" + Quoted(backup.contents.version) + L"不是 Kestrune 所知的 Delphi 版本",
               L"the version \"" + backup.contents.version + L"\" is no Delphi version Kestrune knows"};
        return false;
    }
    // Looked up only for a version found in the table; a key outside that version's backed-up set
    // makes the whole file unacceptable.
    return RegistryBackup::CoversOnly(backup.contents, SuiteRegistration::BackedUpKeys(backup.version), why);
}

std::vector<InstalledIde> IdesInTheWay(const Backup& backup) {
    std::wstring damaged;  // not a restore's to say
    std::vector<InstalledIde> ides = FindInstalledIdes(damaged);
    // Only the IDE's version is lowered here, because Accept has already stored the backup's in
    // lower case.
    std::erase_if(ides, [&](const InstalledIde& i) { return base::LowerAscii(i.version) != backup.version; });
    return ides;
}

std::vector<Said> PreviewLines(const Backup& backup) {
    std::vector<Said> lines{{L"预览：按备份文件" + Quoted(backup.file) + L"恢复Dev的" + backup.version +
                             L"版本的注册表项，以下各键先删除，再写回备份中的内容："}};
    for (const auto& key : backup.contents.keys) {
        size_t values = 0;
        bool held = false;
        const std::wstring lower = base::LowerAscii(key);
        for (const auto& e : backup.contents.entries) {
            const std::wstring k = base::LowerAscii(e.key);
            // Counts the key itself and everything below it. With the backslash added, entries of
            // "Software\AB" are not counted for "Software\A".
            if (k != lower && !k.starts_with(lower + L"\\")) continue;
            // A delete entry says the key was absent when the backup was made. A key with only
            // such entries is shown as one to be deleted, while a key that existed without values
            // is shown with 0 values.
            held = held || e.kind != RegistryBackup::Entry::DeleteKey;
            if (e.kind == RegistryBackup::Entry::Value) ++values;
        }
        lines.push_back({L"  [HKEY_CURRENT_USER\\" + key + L"] " +
                         (held ? L"备份中有" + std::to_wstring(values) + L"个值" : L"备份中没有此键（删除此键）")});
    }
    lines.push_back({L"预览完毕，未作任何更改。"});
    return lines;
}

std::wstring Question(const Backup& backup) {
    return L"恢复：请您确认是否按备份文件" + Quoted(backup.file) + L"恢复Dev的" + backup.version +
           L"版本的注册表项？现在的设置会先备份。";
}

std::wstring BackUpFirst(const Backup& backup, std::vector<Said>& said) {
    std::wstring error;
    const std::wstring folder = BackupFolder::DefaultFolder();
    // Saves exactly the keys the restore will replace. Without a default folder no backup is
    // tried, and the empty result takes the same path as a failed one.
    const std::wstring before =
        folder.empty() ? L"" : BackupFolder::Backup(backup.version, backup.contents.keys, folder, error);
    if (before.empty())
        said.push_back({L"【恢复错误】：无法先备份Dev的" + backup.version + L"版本现在的注册表设置（" + error +
                        L"），未作任何更改。error: the keys as they are now could not be backed up; nothing was changed."});
    else
        said.push_back({L"已将Dev的" + backup.version + L"版本的注册表设置备份到：" + before, false});
    return before;
}

bool PutBack(const Backup& backup, const std::wstring& before, std::vector<Said>& said) {
    RegistryBackup::Problem problem;
    bool putBack = false;
    // On failure, putBack tells whether the registry was returned to its earlier state. If it was
    // not, the message must point to the file in `before`, the remaining copy of the user's
    // settings that this function knows of.
    if (!RegistryBackup::Apply(backup.contents, problem, putBack)) {
        said.push_back({L"【恢复错误】：" + problem.text +
                        (putBack ? L"；已将注册表恢复到恢复前的状态，未作任何更改。"
                                 : L"；请用备份文件" + Quoted(before) + L"恢复。") +
                        L"error: " + problem.english +
                        (putBack ? L"; the keys were put back as they were, nothing was changed."
                                 : L"; restore \"" + before + L"\" to put them back.")});
        return false;
    }
    said.push_back({L"已按备份文件" + Quoted(backup.file) + L"恢复Dev的" + backup.version + L"版本的注册表项。"});
    NameMissingFiles(backup.contents, said);
    const std::wstring note = InstallNote::Key(backup.version);
    // Looks at the keys the backup covers, not at its entries, so a backup that covers the note's
    // key gets no warning even when it recorded that key as absent.
    if (std::none_of(backup.contents.keys.begin(), backup.contents.keys.end(),
                     [&](const std::wstring& k) { return base::LowerAscii(k) == base::LowerAscii(note); }))
        said.push_back({L"注意：此备份不含安装记录，卸载时无法还原安装前原有的 OrnDEV。"
                        L"note: the backup holds no install note; an uninstall cannot give back the OrnDEV from before "
                        L"the install."});
    return true;
}

}  // namespace restore
