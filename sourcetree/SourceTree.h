#pragma once
// The suite's source tree: its component folders, the validity test of the
// suite folder, the include-file distribution and the folder dialog.
#include <array>
#include <string>

extern const std::array<const wchar_t*, 28> SuiteFolders;

// DevPath is set and holds the folder "ExpressLibrary".
bool IsDevPathValid();
// Full path of the suite's version include file, empty when none was found.
std::wstring FindCxVerInc();
// Copies the file into every component's Sources folder.
bool CopyToAllSources(const std::wstring& fileName);
// The shell's folder dialog; the chosen folder, empty when cancelled.
std::wstring BrowseFolder(const std::wstring& title, const std::wstring& initialDir);
