#pragma once
// The suite's source tree: its component folders, the validity test of the
// suite folder, the include-file distribution and the folder dialog.
#include <array>
#include <string>

// The component folders directly below the suite root, in the order the
// check reports them and the include file is copied.
extern const std::array<const wchar_t*, 28> SuiteFolders;

// DevPath is set and holds the folder "ExpressLibrary". DevPath is not changed.
bool IsDevPathValid();
// Full path of the suite's version include file below DevPath, empty when
// none was found: the first "*.inc" match (the root's own files first, then
// each subfolder's, depth first) whose path contains "cxVer.inc", letter
// case exact.
std::wstring FindCxVerInc();
// Copies the file into the Sources folder of every component that has one,
// replacing a file of that name. A refused copy is passed over; false only
// when an error is raised on the way.
bool CopyToAllSources(const std::wstring& fileName);
// The shell's folder dialog, opened at initialDir when that is not empty;
// the chosen file-system folder, empty when cancelled.
std::wstring BrowseFolder(const std::wstring& title, const std::wstring& initialDir);
