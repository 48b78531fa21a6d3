/*
 * Loads and saves settings as values of one registry key, whose root and path are given to the
 * store. Each method opens the key itself with only the rights it needs, so nothing stays open
 * between calls. Reading starts from the defaults and replaces them with values that have the
 * right type and size. Writing creates the key when missing, tries its values one after another
 * and returns false if one failed. The window is saved and checked apart from the options.
 */
#include "keptstate/KeptSettings.h"

#include <cstring>
#include <vector>

#include "base/UniqueHandle.h"
#include "registry/RegistryEx.h"

namespace {

// Leaves out untouched when the value is missing or not REG_SZ, so the caller's default stays.
bool ReadText(HKEY key, const wchar_t* name, std::wstring& out) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (RegistryEx::QueryValue(key, name, type, data) != ERROR_SUCCESS || type != REG_SZ) return false;
    // It need not end in a NUL.
    std::wstring s(data.size() / sizeof(wchar_t), L'\0');
    if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    out = s;
    return true;
}

bool ReadNumber(HKEY key, const wchar_t* name, DWORD& value) {
    DWORD type = 0, size = sizeof(value);
    // The four byte buffer makes a longer value fail with ERROR_MORE_DATA, and the size check
    // refuses a shorter one.
    return ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(value);
}

bool ReadFlag(HKEY key, const wchar_t* name, bool fallback) {
    DWORD value = 0;
    return ReadNumber(key, name, value) ? value != 0 : fallback;
}

bool WriteNumber(HKEY key, const wchar_t* name, DWORD v) {
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) == ERROR_SUCCESS;
}

bool WriteFlag(HKEY key, const wchar_t* name, bool value) { return WriteNumber(key, name, value ? 1 : 0); }

}  // namespace

KeptSettingsStore::KeptSettingsStore(HKEY root, std::wstring key) : root_(root), key_(std::move(key)) {}

KeptSettings KeptSettingsStore::Read() const {
    KeptSettings s;
    tk::UniqueKey key;
    if (::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return s;
    ReadText(key.get(), kSuiteFolder, s.suiteFolder);
    s.stopOnError = ReadFlag(key.get(), kStopOnError, false);
    s.deleteBeforeCompile = ReadFlag(key.get(), kDeleteBeforeCompile, false);
    s.win64 = ReadFlag(key.get(), kWin64, false);
    s.cppBuilder = ReadFlag(key.get(), kCppBuilder, false);
    s.debugDcu = ReadFlag(key.get(), kDebugDcu, false);
    DWORD type = 0, jobs = 0, size = sizeof(jobs);
    // Read into a local first, so that 0, 65 or a text leaves s.jobs at its default of 0.
    if (::RegQueryValueExW(key.get(), kJobs, nullptr, &type, reinterpret_cast<BYTE*>(&jobs), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(jobs) && jobs >= 1 && jobs <= 64)
        s.jobs = jobs;
    return s;
}

bool KeptSettingsStore::WriteSuiteFolder(const std::wstring& folder) const {
    tk::UniqueKey key;
    if (::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and counts the ending NUL: a folder of 10 characters gives 22.
    return ::RegSetValueExW(key.get(), kSuiteFolder, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            (DWORD)((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The number of jobs is not written here, so one set by hand in the registry stays.
bool KeptSettingsStore::WriteOptions(const KeptSettings& o) const {
    tk::UniqueKey key;
    if (::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    // The write stands left of the &&, so a failed one does not keep the later ones from being
    // tried.
    for (auto [name, value] : {std::pair{kStopOnError, o.stopOnError}, {kDeleteBeforeCompile, o.deleteBeforeCompile},
                               {kWin64, o.win64}, {kCppBuilder, o.cppBuilder}, {kDebugDcu, o.debugDcu}})
        ok = WriteFlag(key.get(), name, value) && ok;
    return ok;
}

bool KeptSettingsStore::Write(const KeptSettings& s) const {
    // Both results are taken before they are joined, so the options are written even if the folder
    // was not.
    bool folder = WriteSuiteFolder(s.suiteFolder);
    bool options = WriteOptions(s);
    return folder && options;
}

KeptWindow KeptSettingsStore::ReadWindow() const {
    KeptWindow w;
    tk::UniqueKey key;
    if (::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return w;
    DWORD left = 0, top = 0, width = 0, height = 0;
    // A place needs all four numbers; with one missing, known stays false.
    if (!ReadNumber(key.get(), kWindowLeft, left) || !ReadNumber(key.get(), kWindowTop, top) ||
        !ReadNumber(key.get(), kWindowWidth, width) || !ReadNumber(key.get(), kWindowHeight, height))
        return w;
    // Left and top may lie left of or above the first monitor: kept as the
    // bits of a signed number. A size that makes no sense is no place.
    if ((int)width <= 0 || (int)height <= 0 || width > 100000 || height > 100000) return w;
    // A stored left of 4294965376 reads as -1920, and with a width of 800 the right edge becomes
    // -1120.
    w.restored = {(LONG)(int)left, (LONG)(int)top, (LONG)(int)left + (LONG)width, (LONG)(int)top + (LONG)height};
    w.maximized = ReadFlag(key.get(), kWindowMaximized, false);
    w.known = true;
    return w;
}

bool KeptSettingsStore::WriteWindow(const RECT& r, bool maximized) const {
    tk::UniqueKey key;
    if (::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    // All five are tried before the results are joined. Width and height are stored in place of
    // right and bottom, which ReadWindow adds up again.
    bool a = WriteNumber(key.get(), kWindowLeft, (DWORD)r.left);
    bool b = WriteNumber(key.get(), kWindowTop, (DWORD)r.top);
    bool c = WriteNumber(key.get(), kWindowWidth, (DWORD)(r.right - r.left));
    bool d = WriteNumber(key.get(), kWindowHeight, (DWORD)(r.bottom - r.top));
    bool e = WriteFlag(key.get(), kWindowMaximized, maximized);
    return a && b && c && d && e;
}

// Opens without creating, since a missing key already means that no folder is kept; a missing
// value counts as success too.
bool KeptSettingsStore::ForgetSuiteFolder() const {
    tk::UniqueKey key;
    LONG rc = ::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, key.put());
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    rc = ::RegDeleteValueW(key.get(), kSuiteFolder);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}
