#pragma once
// The tool's own folders below the user's local application data
// (%LOCALAPPDATA%\Kestrune\Logs\, \Backups\), and the one rule by which each
// keeps only its newest files.
#include <string>
#include <vector>

namespace KeptFolders {

// "%LOCALAPPDATA%\Kestrune\<name>\" (ending in "\"). When the variable is
// unset or too long: with `profileFallback`
// "%USERPROFILE%\AppData\Local\Kestrune\<name>\", else (or without either)
// empty.
std::wstring Folder(const wchar_t* name, bool profileFallback);

// Makes the folder and the folders above it; true when it is there. Stops at
// the first folder that cannot be made, its reason left in GetLastError.
bool Make(const std::wstring& folder);

// Deletes every file of `oldestFirst` but the last `keep`.
void KeepNewest(const std::vector<std::wstring>& oldestFirst, size_t keep);

}  // namespace KeptFolders
