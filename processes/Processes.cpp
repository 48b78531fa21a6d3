#include "processes/Processes.h"

#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Walks the whole process snapshot; false when the system gives none.
template <typename F>
bool ForEachProcess(F&& f) {
    base::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        f(entry);
    return true;
}

}  // namespace

bool Processes::CheckAnyProcess(std::initializer_list<const wchar_t*> names) {
    std::vector<std::wstring> wanted;
    for (const wchar_t* name : names) wanted.push_back(base::UpperAscii(name));
    auto isWanted = [&](const std::wstring& name) {
        for (const auto& w : wanted)
            if (name == w) return true;
        return false;
    };
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        if (found) return;
        if (isWanted(base::UpperAscii(base::FileNameOf(e.szExeFile))) || isWanted(base::UpperAscii(e.szExeFile)))
            found = true;
    });
    return found;
}

std::vector<std::wstring> Processes::RunningExecutables(std::initializer_list<const wchar_t*> names) {
    std::vector<std::wstring> found;
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        const std::wstring name = base::UpperAscii(base::FileNameOf(e.szExeFile));
        bool wanted = false;
        for (const wchar_t* n : names) wanted = wanted || name == base::UpperAscii(n);
        if (!wanted) return;
        std::wstring path = e.szExeFile;
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID));
        wchar_t buf[32768];
        DWORD size = (DWORD)std::size(buf);
        if (process && ::QueryFullProcessImageNameW(process.get(), 0, buf, &size)) path.assign(buf, size);
        found.push_back(path);
    });
    return found;
}

bool Processes::KillProcess(const std::wstring& exeName) {
    const std::wstring wanted = base::UpperAscii(exeName);
    const DWORD self = ::GetCurrentProcessId();
    bool killed = false;
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        if (e.th32ProcessID == self || base::UpperAscii(e.szExeFile) != wanted) return;
        base::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, e.th32ProcessID));
        if (!process) return;  // gone already, or not ours to end
        ::TerminateProcess(process.get(), 0);
        killed = true;
    });
    return killed;
}

namespace {

// The long form, so that "C:\PROGRA~1\..." and "C:\Program Files\..." compare equal.
std::wstring LongForm(const std::wstring& path) {
    DWORD n = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (!n) return path;
    std::wstring out(n, L'\0');
    n = ::GetLongPathNameW(path.c_str(), out.data(), n);
    out.resize(n);
    return n ? out : path;
}

// An empty path is no process's.
bool SamePath(const std::wstring& a, const std::wstring& b) { return !a.empty() && base::SameIgnoringCase(a, b); }

std::wstring ImagePath(HANDLE process) {
    wchar_t buf[32768];
    DWORD size = (DWORD)std::size(buf);
    if (!::QueryFullProcessImageNameW(process, 0, buf, &size)) return {};
    return std::wstring(buf, size);
}

}  // namespace

std::vector<Processes::Running> Processes::RunningFrom(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> wanted;
    for (const auto& p : paths) wanted.push_back(LongForm(p));
    std::vector<Running> found;
    const DWORD self = ::GetCurrentProcessId();
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        if (e.th32ProcessID == self) return;
        // The name first: only a process of one of the names is opened.
        const std::wstring name = base::FileNameOf(e.szExeFile);
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](const std::wstring& w) { return SamePath(base::FileNameOf(w), name); }))
            return;
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID));
        const std::wstring path = process ? LongForm(ImagePath(process.get())) : L"";
        if (std::any_of(wanted.begin(), wanted.end(), [&](const std::wstring& w) { return SamePath(w, path); }))
            found.push_back({e.th32ProcessID, path});
    });
    return found;
}

bool Processes::EndProcess(const Running& running, DWORD waitMs) {
    base::UniqueHandle process(
        ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, running.id));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process: it has ended
    // Asked through the handle held: the process ended is the one named.
    if (::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return true;
    if (!SamePath(LongForm(ImagePath(process.get())), running.path)) return true;  // the one named has ended
    if (!::TerminateProcess(process.get(), 1)) return false;
    return ::WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0;
}

std::wstring Processes::GetSelfFileName() {
    // Grown until the whole path fits: a cut path names another file.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), (DWORD)buf.size());
        if (n == 0) return L"C:\\";
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        if (buf.size() >= 32768) return L"C:\\";
        buf.resize(buf.size() * 2);
    }
}

std::wstring Processes::GetSelfPath() { return base::FolderOf(GetSelfFileName()); }

