/*
 * Finds and ends processes by name, waits while messages keep flowing, locates the executable and
 * records failed assertions. CheckProcess and KillProcess share one snapshot walk and differ in
 * what they do per entry. AssertionFailed builds its record, appends it to a log in the
 * executable's folder and leaves by exception, so control does not return to the failed check.
 */
#include "support/uCommon.h"

#include <tlhelp32.h>

#include <cstdio>

#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Text.h"
#include "toolkit/UniqueHandle.h"

namespace {

// Walks the whole process snapshot; false when the system gives none.
template <typename F>
bool ForEachProcess(F&& f) {
    tk::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        f(entry);
    return true;
}

std::wstring LocalDateTimeText(const SYSTEMTIME& t) {
    // Both buffers start zeroed, so a format call that fails contributes an empty string.
    wchar_t date[128] = {}, time[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, 128);
    return std::wstring(date) + L" " + time;
}

[[noreturn]] void ThrowLogError(const std::wstring& path) {
    // The error code is taken before the message is built, since later calls may overwrite it.
    DWORD e = ::GetLastError();
    throw tk::Exception(L"I/O error on \"" + path + L"\". " + tk::SystemErrorText(e));
}

void AppendToLog(const std::wstring& path, const std::string& bytes) {
    // Append access puts each write at the end of the file, and OPEN_ALWAYS creates the log on
    // first use. Others may read it meanwhile, but not write.
    tk::UniqueFile f(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) ThrowLogError(path);
    DWORD done = 0;
    if (!::WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr) || done != bytes.size())
        ThrowLogError(path);
    // Flushed to disk before the caller goes on to throw, so the record does not wait in the
    // system's cache.
    if (!::FlushFileBuffers(f.get())) ThrowLogError(path);
}

}  // namespace

bool TCommonFunctions::CheckProcess(const std::wstring& psProcessName) {
    const std::wstring wanted = tk::UpperAscii(psProcessName);
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        // Matches the entry either as a whole or by its file name part; KillProcess compares the
        // whole entry only.
        if (tk::UpperAscii(tk::ExtractFileName(e.szExeFile)) == wanted || tk::UpperAscii(e.szExeFile) == wanted)
            found = true;
    });
    return found;
}

bool TCommonFunctions::KillProcess(const std::wstring& psProcessName) {
    const std::wstring wanted = tk::UpperAscii(psProcessName);
    const DWORD self = ::GetCurrentProcessId();
    bool killed = false;
    ForEachProcess([&](const PROCESSENTRY32W& e) {
        // The own process is skipped by id, as another instance can carry the same name.
        if (e.th32ProcessID == self || tk::UpperAscii(e.szExeFile) != wanted) return;
        tk::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, e.th32ProcessID));
        if (!process) return;  // gone already, or not ours to end
        ::TerminateProcess(process.get(), 0);
        killed = true;
    });
    return killed;
}

void TCommonFunctions::Delay(int msecs) {
    if (msecs <= 0) return;
    // Nothing signals the event: the wait ends by time-out, waking for
    // every message on the way.
    tk::UniqueHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // The tick count wraps at 32 bits, and the unsigned subtraction below allows for it. Starting
    // at 0xFFFFFFF0 with 100 ms, the deadline is 0x54; at tick 0x10, 32 ms later, 0x54 - 0x10
    // leaves 68.
    const DWORD deadline = ::GetTickCount() + (DWORD)msecs;
    int remaining = msecs;
    while (remaining > 0) {
        // If the event could not be created, the wait runs on messages alone, with a handle count
        // of 0.
        HANDLE h = event.get();
        DWORD rc = ::MsgWaitForMultipleObjects(h ? 1 : 0, h ? &h : nullptr, FALSE, (DWORD)remaining, QS_ALLINPUT);
        if (rc == WAIT_TIMEOUT) break;
        ProcessWindowsMessageQueue();
        // Recomputed after each wake-up, so a stream of messages does not prolong the pause by
        // restarting it; zero or a negative rest ends the loop.
        remaining = (int)(deadline - ::GetTickCount());
    }
}

void TCommonFunctions::ProcessWindowsMessageQueue() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message that PreTranslate reports as handled must not be dispatched a second time.
        if (tk::Application::PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::wstring TCommonFunctions::GetSelfFileName() {
    // Grown until the whole path fits: a cut path names another file.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(tk::Application::Instance(), buf.data(), (DWORD)buf.size());
        if (n == 0) return L"C:\\";
        // A cut path returns the full buffer size, so only a smaller count proves that it fitted.
        // The buffer doubles from 260 through 520 and 1040 up to 33280, the first size past the
        // limit below, and the last one tried.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        if (buf.size() >= 32768) return L"C:\\";
        buf.resize(buf.size() * 2);
    }
}

std::wstring TCommonFunctions::GetSelfPath() { return tk::ExtractFilePath(GetSelfFileName()); }

std::wstring FormatAssertionRecord(const std::wstring& message, const std::wstring& fileName, int line,
                                   const void* address, const SYSTEMTIME& localTime) {
    wchar_t hex[16];
    // Padded with zeros to eight digits: 0x401A2C is written as 00401A2C.
    std::swprintf(hex, 16, L"%08X", (unsigned)(UINT_PTR)address);
    return L"[" + LocalDateTimeText(localTime) + L"]" + L"ErrorMsg=" + message + L"\r\n" + L"ErrorAddress=" + hex +
           L"\r\n" + L"FileName=" + fileName + L"\r\n" + L"Row=" + std::to_wstring(line) + L"\r\n";
}

void AssertionFailed(const wchar_t* message, const wchar_t* fileName, int line) {
    // Must be read in this function itself: inside a helper it would give an address in this
    // handler instead of the failed check's. The noinline on the declaration serves the same end.
    void* address = __builtin_return_address(0);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::wstring record = FormatAssertionRecord(message ? message : L"", fileName ? fileName : L"", line, address, now);
    // The empty line after each record separates the records.
    AppendToLog(TCommonFunctions::GetSelfPath() + L"Debug_Log.Log", tk::FromWide(record + L"\r\n", CP_ACP));
    throw tk::EAbort();
}
