/*
 * Exports registry keys to timestamped .reg files and lists the backups in a folder by age. Backup
 * has RegistryBackup produce the text, writes it to a .tmp file, then renames that to the first
 * free .reg name. Once the rename succeeds, it asks Files for the age-ordered list and hands it to
 * KeptFolders::KeepNewest for pruning. A base::Exception from the export or the write becomes the
 * error text with an empty path.
 */
#include "keptstate/BackupFolder.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "keptstate/KeptFolders.h"
#include "registry/RegFile.h"
#include "registry/RegistryBackup.h"

namespace {

// A version name goes into a file name: letters, digits, "." and "_" only.
bool IsSafeName(const std::wstring& s) {
    // An empty name would pass the loop below, which would find nothing to reject.
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
              c == L'_'))
            return false;
    return true;
}

}  // namespace

std::wstring BackupFolder::DefaultFolder() { return KeptFolders::Folder(L"Backups", false); }

std::vector<std::wstring> BackupFolder::Files(const std::wstring& folderIn) {
    std::wstring folder = folderIn;
    // DefaultFolder may give an empty path, and back() below needs at least one character.
    if (folder.empty()) return {};
    if (folder.back() != L'\\') folder += L'\\';
    struct Found {
        FILETIME written;
        std::wstring name;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW fd;
    // The pattern passes over the .tmp file of a backup still being written. A search that finds
    // nothing gives an empty list.
    base::UniqueFind find(::FindFirstFileW((folder + L"*.reg").c_str(), &fd));
    if (find) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // Backup prunes from this list, so a .reg file of another kind must stay out of it or
            // it could be deleted.
            if (RegistryBackup::IsBackupFile(folder + fd.cFileName)) found.push_back({fd.ftLastWriteTime, fd.cFileName});
        } while (::FindNextFileW(find.get(), &fd));
    }
    // By when each was written; names break ties of the same second.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        LONG t = ::CompareFileTime(&a.written, &b.written);
        return t != 0 ? t < 0 : a.name < b.name;
    });
    std::vector<std::wstring> out;
    for (const Found& f : found) out.push_back(folder + f.name);
    return out;
}

std::wstring BackupFolder::Backup(const std::wstring& version, const std::vector<std::wstring>& keys,
                                  const std::wstring& folderIn, std::wstring& error) {
    error.clear();
    if (!IsSafeName(version)) {
        error = L"版本名不能用作文件名：" + version;
        return L"";
    }
    std::wstring folder = folderIn;
    if (folder.empty()) {
        error = L"找不到本地应用数据目录（LOCALAPPDATA）";
        return L"";
    }
    if (folder.back() != L'\\') folder += L'\\';
    if (!KeptFolders::Make(folder)) {
        error = L"无法创建备份目录 " + folder + L"：" + base::SystemErrorText(::GetLastError());
        return L"";
    }
    std::wstring text;
    try {
        // Exporting comes before any file is created, so a failure here leaves nothing to remove.
        text = RegistryBackup::ExportText(version, keys);
    } catch (const base::Exception& e) {
        error = e.Message();
        return L"";
    }

    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    const std::wstring base = folder + version + stamp;
    // Written whole under a name of its own, then given its name: a backup
    // that is there is complete.
    const std::wstring temp = base + L".tmp";
    try {
        base::WriteFileBytes(temp, regfile::FileBytes(text));
    } catch (const base::Exception& e) {
        ::DeleteFileW(temp.c_str());
        error = e.Message();
        return L"";
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, so an earlier backup is
    // not overwritten. The first try has no number, the second ends in "-2", the last in "-999".
    for (int n = 1; n < 1000; ++n) {
        std::wstring file = base + (n == 1 ? L"" : L"-" + std::to_wstring(n)) + L".reg";
        if (::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // The one just written is among the newest kKeep.
            std::vector<std::wstring> older = Files(folder);
            // Taking the new file out keeps it from being pruned even if the clock was set back
            // and it sorts as old. With kKeep at 50 and 50 others, 49 of those stay and one goes.
            older.erase(std::remove(older.begin(), older.end(), file), older.end());
            KeptFolders::KeepNewest(older, kKeep ? kKeep - 1 : 0);
            return file;
        }
        DWORD e = ::GetLastError();
        // Only a taken name is worth another number; any other error ends the loop.
        if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) {
            error = L"无法保存备份 " + file + L"：" + base::SystemErrorText(e);
            break;
        }
    }
    // Still empty only when all 999 names were taken.
    if (error.empty()) error = L"无法保存备份 " + base + L".reg";
    ::DeleteFileW(temp.c_str());
    return L"";
}
