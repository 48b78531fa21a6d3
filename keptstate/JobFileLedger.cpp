/*
 * Records files in registry values, the path as value name and the creating run as data, and later
 * deletes those whose run has ended. Add writes the id and start time of this process, Remove
 * drops the value, and Sweep reads the values back and asks Windows whether each run still lives.
 * The registry is the only state, so notes survive a killed process. A path is deleted only if it
 * also passes the folder and name checks.
 */
#include "keptstate/JobFileLedger.h"

#include <cwchar>

#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

bool SameText(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           (a.empty() || ::CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_EQUAL);
}

unsigned long long StartTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return ((unsigned long long)created.dwHighDateTime << 32) | created.dwLowDateTime;
}

// "<process id> <start time>", both in hexadecimal.
std::wstring ThisRun() {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%lx %llx", (unsigned long)::GetCurrentProcessId(), StartTime(::GetCurrentProcess()));
    return buf;
}

// Whether the run a note names still runs. A process that cannot be asked
// counts as running: its files are left alone.
bool RunStillLives(const std::wstring& run) {
    unsigned long pid = 0;
    unsigned long long start = 0;
    // A note that does not parse names no run, so it counts as ended.
    if (std::swscanf(run.c_str(), L"%lx %llx", &pid, &start) != 2) return false;
    tk::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // Access denied means the process exists; other errors, such as an id no longer in use, count
    // as ended.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has exited can still be opened while others hold a handle to it, so the exit
    // code is asked too.
    if (::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE) return false;
    // The same id may belong to a later process by now.
    return StartTime(process.get()) == start;
}

bool IsAlnum(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

}  // namespace

const wchar_t* JobFileLedger::Key() { return L"Software\\Kestrune\\JobFiles"; }

bool JobFileLedger::IsJobFileName(const std::wstring& name) {
    if (SameText(name, L"RegeditEx.exe")) return true;
    // Eight characters, a dot, three characters and .bat make 16, as in AB12CD34.X9Z.bat; the case
    // of the letters does not matter.
    if (name.size() != 16 || name[8] != L'.' || !SameText(name.substr(12), L".bat")) return false;
    for (size_t i = 0; i < 12; ++i)
        if (i != 8 && !IsAlnum(name[i])) return false;
    return true;
}

bool JobFileLedger::Add(const std::wstring& path) {
    tk::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Key(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring run = ThisRun();
    return ::RegSetValueExW(key.get(), path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(run.c_str()),
                            (DWORD)((run.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void JobFileLedger::Remove(const std::wstring& path) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, Key(), path.c_str());
}

std::vector<std::wstring> JobFileLedger::Sweep(const std::wstring& tempFolder) {
    std::vector<std::wstring> deleted;
    tk::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Key(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return deleted;
    struct Note {
        std::wstring path, run;
    };
    // All notes are read before any is dropped, because deleting values during the enumeration
    // would shift the indexes and skip some.
    std::vector<Note> notes;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        wchar_t data[128] = {};
        // One wchar_t less than the buffer is offered, so the zeroed last one ends the text even
        // if the stored value has no NUL.
        DWORD nameLen = 16384, size = sizeof data - sizeof(wchar_t), type = 0;
        LONG rc = ::RegEnumValueW(key.get(), i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // not a note of ours: no run fits that size
            notes.push_back({std::wstring(name, nameLen), L""});
            continue;
        }
        if (rc != ERROR_SUCCESS) break;
        notes.push_back({std::wstring(name, nameLen), type == REG_SZ ? data : L""});
    }
    const std::wstring folder = WithSlash(tempFolder);
    for (const Note& note : notes) {
        // An empty run, from data too long or of another type, is taken as ended; its file still
        // has to pass the checks below.
        if (!note.run.empty() && RunStillLives(note.run)) continue;
        const std::wstring name = tk::ExtractFileName(note.path);
        const bool ours = SameText(tk::ExtractFilePath(note.path), folder) && IsJobFileName(name);
        if (ours && tk::FileExists(note.path)) {
            ::SetFileAttributesW(note.path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // In use (a tool still running, a script still open): next time.
            if (!::DeleteFileW(note.path.c_str())) continue;
            deleted.push_back(note.path);
        }
        ::RegDeleteValueW(key.get(), note.path.c_str());
    }
    return deleted;
}
