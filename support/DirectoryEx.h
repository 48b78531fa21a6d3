#pragma once
// Folder path and folder tree helpers.
#include <string>
#include <vector>

class DirectoryEx {
public:
    DirectoryEx() = delete;
    // Appends "\" to a non-blank path that does not end with one.
    static void BackSlash(std::wstring& FileSpec);
    // Removes one trailing "\" from a non-blank path.
    static void NoBackSlash(std::wstring& FileSpec);
    // Appends the full paths of the files matching ExtMask below FilePath
    // (given without a trailing backslash); the folder's own matches first,
    // then each visible subfolder's, depth first.
    static void FileSearch(const std::wstring& FilePath, const std::wstring& ExtMask,
                           std::vector<std::wstring>& stResult, bool isIncludeSubDirctory);
    // Deletes the folder (given without a trailing backslash) and everything
    // in it, read-only, hidden and system entries included; true when the
    // folder itself was removed. The walk of a folder stops at its first
    // failure. A junction or symbolic link inside is removed as a link: what
    // it points to is never walked into or changed.
    static bool DeletePath(const std::wstring& mDirName);
    // The user's temporary folder in its long form, ending in "\".
    static std::wstring TempFolder();
};
