/*
 * Builds folder paths from environment variables, creates folders with their missing parents, and
 * prunes files by their place in a list.
 */
#include "keptstate/KeptFolders.h"

#include <windows.h>

#include "base/Text.h"

namespace KeptFolders {

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = ::GetEnvironmentVariableW(name, buf, MAX_PATH + 1);
    // Zero means unset or empty; when the buffer is too small, the result is the size needed,
    // which exceeds MAX_PATH.
    if (n == 0 || n > MAX_PATH) return {};
    return std::wstring(buf, n);
}

}  // namespace

std::wstring Folder(const wchar_t* name, bool profileFallback) {
    std::wstring base = Variable(L"LOCALAPPDATA");
    if (base.empty() && profileFallback) {
        base = Variable(L"USERPROFILE");
        if (!base.empty()) base += L"\\AppData\\Local";
    }
    if (base.empty()) return {};
    if (base.back() != L'\\') base += L'\\';
    return base + L"Kestrune\\" + name + L"\\";
}

bool Make(const std::wstring& folder) {
    if (folder.empty()) return false;
    if (base::DirectoryExists(folder)) return true;
    std::wstring path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t slash = path.find_last_of(L'\\');
    // In "C:\Logs" the backslash is at index 2, so the recursion does not try to create "C:".
    if (slash != std::wstring::npos && slash > 2 && !Make(path.substr(0, slash))) return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

void KeepNewest(const std::vector<std::wstring>& oldestFirst, size_t keep) {
    // Adding `keep` avoids unsigned wraparound: 3 files with a `keep` of 50 delete nothing.
    for (size_t i = 0; i + keep < oldestFirst.size(); ++i) ::DeleteFileW(oldestFirst[i].c_str());
}

}  // namespace KeptFolders
