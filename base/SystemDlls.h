#pragma once
// Windows' shell, common-dialog and OLE libraries, loaded from the system
// folder when first needed: linking them costs every start of the program
// their loading, and the program needs them only for a dialog or a launch.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace base::sys {

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path);
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
HRESULT OleInitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* made);
void CoTaskMemFree(LPVOID p);

}  // namespace base::sys
