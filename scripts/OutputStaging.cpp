/*
 * Maps final output paths to their staged ones and moves whole trees of files by renaming. The
 * path functions work on text alone, except that StagedOrFinal looks at the disk. CommitStaging
 * and DropKeptTree both list the files first and move them afterwards, so the moves do not disturb
 * the listing. KeepTreeAsItWas comes before a script's run, and one of DropKeptTree and
 * PutKeptTreeBack after it.
 */
#include "scripts/OutputStaging.h"

#include <windows.h>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "files/Folders.h"

std::wstring StagingRoot(const std::wstring& outputRoot) { return outputRoot + L"\\" + kStagingFolderName; }

std::wstring StagedPath(const std::wstring& finalPath) {
    const size_t file = finalPath.find_last_of(L'\\');
    // With file at 0, file - 1 would wrap round and the next search would cover the whole string.
    if (file == std::wstring::npos || file == 0) return finalPath;
    const size_t folder = finalPath.find_last_of(L'\\', file - 1);
    if (folder == std::wstring::npos) return finalPath;
    // The staging folder goes in two levels above the end, so the file must lie directly in one of
    // the tree's folders, not deeper.
    return finalPath.substr(0, folder) + L"\\" + kStagingFolderName + finalPath.substr(folder);
}

std::wstring StagedFolder(const std::wstring& finalFolder) {
    const size_t folder = finalFolder.find_last_of(L'\\');
    if (folder == std::wstring::npos) return finalFolder;
    return finalFolder.substr(0, folder) + L"\\" + kStagingFolderName + finalFolder.substr(folder);
}

std::wstring StagedOrFinal(const std::wstring& finalPath) {
    const std::wstring staged = StagedPath(finalPath);
    return base::FileExists(staged) ? staged : finalPath;
}

namespace {

// Every file below `folder`, as its path relative to it.
void StagedFiles(const std::wstring& folder, const std::wstring& relative, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW found;
    base::UniqueFind find(::FindFirstFileW((folder + relative + L"*").c_str(), &found));
    // A folder that does not exist lists as empty, so HoldsStagedFiles needs no check of its own.
    if (!find) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        // A link inside is none of ours to follow.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            StagedFiles(folder, relative + name + L"\\", out);
        else
            out.push_back(relative + name);
    } while (::FindNextFileW(find.get(), &found));
}

}  // namespace

bool HoldsStagedFiles(const std::wstring& outputRoot) {
    std::vector<std::wstring> files;
    StagedFiles(StagingRoot(outputRoot) + L"\\", L"", files);
    return !files.empty();
}

StagingCommit CommitStaging(const std::wstring& outputRoot) {
    StagingCommit commit;
    const std::wstring staging = StagingRoot(outputRoot);
    if (!base::DirectoryExists(staging)) return commit;
    std::vector<std::wstring> files;
    StagedFiles(staging + L"\\", L"", files);
    for (const std::wstring& relative : files) {
        // A file that fails to move does not stop the others, so the tree can end up with some new
        // files and some old ones; `failed` tells which.
        const std::wstring from = staging + L"\\" + relative, to = outputRoot + L"\\" + relative;
        Folders::MakeFolders(base::FolderOf(to));
        // The compiler's own file of the last build, replaced; a read-only
        // one would refuse the move.
        const DWORD attributes = ::GetFileAttributesW(to.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            ::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
            ++commit.moved;
        else
            commit.failed.push_back({from, to});
    }
    // Only empty folders are left: their removal cannot take a file.
    if (commit.failed.empty()) Folders::DeletePath(staging);
    return commit;
}

std::wstring KeptTree(const std::wstring& root) { return root + kKeptTreeMark; }

bool KeepTreeAsItWas(const std::wstring& root) {
    // An earlier kept tree that is still there is not overwritten: the function then returns false
    // and the current tree stays in place.
    return base::DirectoryExists(root) && !base::DirectoryExists(KeptTree(root)) &&
           ::MoveFileExW(root.c_str(), KeptTree(root).c_str(), 0);
}

bool DropKeptTree(const std::wstring& root, const std::wstring& asideName, const std::wstring& leftName) {
    const std::wstring kept = KeptTree(root);
    std::vector<std::wstring> files;
    StagedFiles(kept + L"\\", L"", files);
    bool allMoved = true;
    for (const std::wstring& relative : files) {
        const std::wstring to = root + L"\\" + relative;
        if (base::FileExists(to)) continue;  // rebuilt
        Folders::MakeFolders(base::FolderOf(to));
        // The move stands left of && so that it is still tried for the remaining files after one
        // has failed.
        allMoved = ::MoveFileExW((kept + L"\\" + relative).c_str(), to.c_str(), 0) && allMoved;
    }
    // False also when all files moved but this last rename failed; the kept tree then still has
    // its own name.
    return ::MoveFileExW(kept.c_str(), (allMoved ? asideName : leftName).c_str(), 0) && allMoved;
}

bool PutKeptTreeBack(const std::wstring& root, const std::wstring& asideName) {
    // The fresh tree has to leave first, since a folder cannot be renamed onto an existing one. If
    // it cannot leave, both trees stay where they are.
    if (base::DirectoryExists(root) && !::MoveFileExW(root.c_str(), asideName.c_str(), 0)) return false;
    return ::MoveFileExW(KeptTree(root).c_str(), root.c_str(), 0) != 0;
}
