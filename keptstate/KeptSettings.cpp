#include "keptstate/KeptSettings.h"

#include <cstring>
#include <vector>

#include "registry/Registry.h"

namespace {

bool ReadText(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring& out) {
    reg::RegValue v;
    if (reg::ReadValue(root, key, name, v) != ERROR_SUCCESS || v.type != REG_SZ || reg::HoldsNulInside(v)) return false;
    out = reg::TextOf(v);
    return true;
}

bool ReadNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD& value) {
    reg::RegValue v;
    return reg::ReadValue(root, key, name, v) == ERROR_SUCCESS && reg::NumberOf(v, value);
}

bool ReadFlag(HKEY root, const std::wstring& key, const wchar_t* name, bool fallback) {
    DWORD value = 0;
    return ReadNumber(root, key, name, value) ? value != 0 : fallback;
}

bool WriteNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD v) {
    return reg::WriteValue(root, key, name, reg::NumberValue(v)) == ERROR_SUCCESS;
}

bool WriteFlag(HKEY root, const std::wstring& key, const wchar_t* name, bool value) {
    return WriteNumber(root, key, name, value ? 1 : 0);
}

}  // namespace

KeptSettingsStore::KeptSettingsStore(HKEY root, std::wstring key) : root_(root), key_(std::move(key)) {}

KeptSettings KeptSettingsStore::Read() const {
    KeptSettings s;
    ReadText(root_, key_, kSuiteFolder, s.suiteFolder);
    s.stopOnError = ReadFlag(root_, key_, kStopOnError, false);
    s.deleteBeforeCompile = ReadFlag(root_, key_, kDeleteBeforeCompile, false);
    s.win64 = ReadFlag(root_, key_, kWin64, false);
    s.cppBuilder = ReadFlag(root_, key_, kCppBuilder, false);
    s.debugDcu = ReadFlag(root_, key_, kDebugDcu, false);
    DWORD jobs = 0;
    if (ReadNumber(root_, key_, kJobs, jobs) && jobs >= 1 && jobs <= 64) s.jobs = jobs;
    return s;
}

bool KeptSettingsStore::WriteSuiteFolder(const std::wstring& folder) const {
    return reg::WriteValue(root_, key_, kSuiteFolder, reg::TextValue(folder)) == ERROR_SUCCESS;
}

bool KeptSettingsStore::WriteOptions(const RunOptions& o) const {
    bool ok = true;
    for (auto [name, value] : {std::pair{kStopOnError, o.stopOnError}, {kDeleteBeforeCompile, o.deleteBeforeCompile},
                               {kWin64, o.win64}, {kCppBuilder, o.cppBuilder}, {kDebugDcu, o.debugDcu}})
        ok = WriteFlag(root_, key_, name, value) && ok;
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
    DWORD left = 0, top = 0, width = 0, height = 0;
    if (!ReadNumber(root_, key_, kWindowLeft, left) || !ReadNumber(root_, key_, kWindowTop, top) ||
        !ReadNumber(root_, key_, kWindowWidth, width) || !ReadNumber(root_, key_, kWindowHeight, height))
        return w;
    // Left and top may lie left of or above the first monitor: kept as the
    // bits of a signed number. A size that makes no sense is no place.
    if ((int)width <= 0 || (int)height <= 0 || width > 100000 || height > 100000) return w;
    w.restored = {(LONG)(int)left, (LONG)(int)top, (LONG)(int)left + (LONG)width, (LONG)(int)top + (LONG)height};
    w.maximized = ReadFlag(root_, key_, kWindowMaximized, false);
    w.known = true;
    return w;
}

bool KeptSettingsStore::WriteWindow(const RECT& r, bool maximized) const {
    bool a = WriteNumber(root_, key_, kWindowLeft, (DWORD)r.left);
    bool b = WriteNumber(root_, key_, kWindowTop, (DWORD)r.top);
    bool c = WriteNumber(root_, key_, kWindowWidth, (DWORD)(r.right - r.left));
    bool d = WriteNumber(root_, key_, kWindowHeight, (DWORD)(r.bottom - r.top));
    bool e = WriteFlag(root_, key_, kWindowMaximized, maximized);
    return a && b && c && d && e;
}

bool KeptSettingsStore::ForgetSuiteFolder() const {
    const LONG rc = reg::DeleteValue(root_, key_, kSuiteFolder);
    // A key that is not there keeps no folder either.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}
