#include "base/SystemDlls.h"

#include <cstring>
#include <string>

#include "base/Exceptions.h"

namespace base::sys {

// Only from the system folder: a DLL of that name beside the program or in
// the current folder is never taken.
static HMODULE SystemModule(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
    std::wstring path = std::wstring(dir, n) + L"\\" + name;
    HMODULE module = ::LoadLibraryW(path.c_str());
    if (!module) throw Exception(L"Cannot load " + path + L".");
    return module;
}

template <typename F>
static F Proc(const wchar_t* dll, const char* name) {
    FARPROC p = ::GetProcAddress(SystemModule(dll), name);
    if (!p) throw Exception(std::wstring(dll) + L" lacks " + std::wstring(name, name + strlen(name)) + L".");
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) {
    // The leading :: names the Windows declaration, not this wrapper. decltype takes only its
    // type, so the line checks the signature without linking to the DLL.
    static auto f = Proc<decltype(&::SHBrowseForFolderW)>(L"shell32.dll", "SHBrowseForFolderW");
    return f(bi);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
    static auto f = Proc<decltype(&::SHGetPathFromIDListW)>(L"shell32.dll", "SHGetPathFromIDListW");
    return f(pidl, path);
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
    static auto f = Proc<decltype(&::SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
    return f(hwnd, csidl, token, flags, path);
}

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
    static auto f = Proc<decltype(&::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    return f(hwnd, verb, file, parameters, directory, show);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    static auto f = Proc<decltype(&::GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    return f(ofn);
}

HRESULT OleInitialize() {
    static auto f = Proc<decltype(&::OleInitialize)>(L"ole32.dll", "OleInitialize");
    return f(nullptr);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* made) {
    static auto f = Proc<decltype(&::CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
    return f(clsid, outer, context, iid, made);
}

void CoTaskMemFree(LPVOID p) {
    static auto f = Proc<decltype(&::CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    f(p);
}

}  // namespace base::sys
