#include "keptstate/JobFileLedger.h"

#include <cwchar>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "registry/Registry.h"

namespace {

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
    if (std::swscanf(run.c_str(), L"%lx %llx", &pid, &start) != 2) return false;
    base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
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
    if (base::SameIgnoringCase(name, L"RegeditEx.exe")) return true;
    if (name.size() != 16 || name[8] != L'.' || !base::SameIgnoringCase(name.substr(12), L".bat")) return false;
    for (size_t i = 0; i < 12; ++i)
        if (i != 8 && !IsAlnum(name[i])) return false;
    return true;
}

bool JobFileLedger::Add(const std::wstring& path) {
    return reg::WriteValue(HKEY_CURRENT_USER, Key(), path, reg::TextValue(ThisRun())) == ERROR_SUCCESS;
}

void JobFileLedger::Remove(const std::wstring& path) { reg::DeleteValue(HKEY_CURRENT_USER, Key(), path); }

std::vector<std::wstring> JobFileLedger::Sweep(const std::wstring& tempFolder) {
    std::vector<std::wstring> deleted;
    reg::KeyContents notes;
    reg::ReadKey(HKEY_CURRENT_USER, Key(), notes);
    const std::wstring folder = WithSlash(tempFolder);
    for (const auto& [path, value] : notes.values) {
        // A note of another shape names no run that lives.
        const std::wstring run = value.type == REG_SZ ? reg::TextOf(value) : L"";
        if (!run.empty() && RunStillLives(run)) continue;
        const std::wstring name = base::FileNameOf(path);
        const bool ours = base::SameIgnoringCase(base::FolderOf(path), folder) && IsJobFileName(name);
        if (ours && base::FileExists(path)) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // In use (a tool still running, a script still open): next time.
            if (!::DeleteFileW(path.c_str())) continue;
            deleted.push_back(path);
        }
        reg::DeleteValue(HKEY_CURRENT_USER, Key(), path);
    }
    return deleted;
}
