#pragma once
// Folder path and folder tree helpers.
#include <future>
#include <string>
#include <vector>

class Folders {
public:
    Folders() = delete;
    // Appends "\" to a non-blank path that does not end with one.
    static void BackSlash(std::wstring& path);
    // Removes one trailing "\" from a non-blank path.
    static void NoBackSlash(std::wstring& path);
    // Appends the full paths of the files matching ExtMask below FilePath
    // (given without a trailing backslash); the folder's own matches first,
    // then each visible subfolder's, depth first.
    static void FileSearch(const std::wstring& FilePath, const std::wstring& ExtMask,
                           std::vector<std::wstring>& stResult, bool includeSubfolders);
    // Deletes the folder (given without a trailing backslash) and everything
    // in it, read-only, hidden and system entries included; true when the
    // folder itself was removed. The walk of a folder stops at its first
    // failure. A junction or symbolic link inside is removed as a link: what
    // it points to is never walked into or changed. Other reparse points (a
    // cloud file's placeholder folder, say) hold their own entries and are
    // emptied and removed like any folder or file.
    static bool DeletePath(const std::wstring& mDirName);
    // DeletePath of each folder on a thread of its own; returns at once,
    // with what comes to the folders that stayed. What the program's end
    // cuts short stays, for the caller to find again.
    static std::shared_future<std::vector<std::wstring>> DeleteInBackground(std::vector<std::wstring> folders);
    // Makes the folder and the folders above it that are missing; true when
    // it exists afterwards.
    static bool MakeFolders(const std::wstring& path);
    // The user's temporary folder in its long form, ending in "\".
    static std::wstring TempFolder();
    // Whether an entry with these attributes and this reparse tag is a link
    // that DeletePath removes as such: a reparse point whose tag is a name
    // surrogate, or whose tag is unknown (0).
    static bool IsLinkToLeave(unsigned long attributes, unsigned long reparseTag);
};
