/*
 * Records a failed check in a text file and then ends the operation by an exception.
 * AssertionFailed gathers the caller's address and the time, FormatAssertionRecord lays them out
 * as text, and AppendToLog flushes the bytes to disk before tk::EAbort is thrown.
 */
#include "platform/AssertionLog.h"

#include <cstdio>

#include "platform/Processes.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

std::wstring LocalDateTimeText(const SYSTEMTIME& t) {
    wchar_t date[128] = {}, time[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, 128);
    return std::wstring(date) + L" " + time;
}

[[noreturn]] void ThrowLogError(const std::wstring& path) {
    // Read first, because building the message may call the system and change the last error.
    DWORD e = ::GetLastError();
    throw tk::Exception(L"I/O error on \"" + path + L"\". " + tk::SystemErrorText(e));
}

void AppendToLog(const std::wstring& path, const std::string& bytes) {
    tk::UniqueFile f(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) ThrowLogError(path);
    DWORD done = 0;
    if (!::WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr) || done != bytes.size())
        ThrowLogError(path);
    if (!::FlushFileBuffers(f.get())) ThrowLogError(path);
}

}  // namespace

std::wstring FormatAssertionRecord(const std::wstring& message, const std::wstring& fileName, int line,
                                   const void* address, const SYSTEMTIME& localTime) {
    wchar_t hex[16];
    // The low 32 bits are printed, padded to eight digits: 0x401A2C becomes 00401A2C.
    std::swprintf(hex, 16, L"%08X", (unsigned)(UINT_PTR)address);
    return L"[" + LocalDateTimeText(localTime) + L"]" + L"ErrorMsg=" + message + L"\r\n" + L"ErrorAddress=" + hex +
           L"\r\n" + L"FileName=" + fileName + L"\r\n" + L"Row=" + std::to_wstring(line) + L"\r\n";
}

// Null texts become empty fields. When the record cannot be written, the tk::Exception of
// ThrowLogError leaves from here and tk::EAbort is not reached.
void AssertionFailed(const wchar_t* message, const wchar_t* fileName, int line) {
    // Taken here and not in a helper, whose own return address would lie inside this function.
    void* address = __builtin_return_address(0);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::wstring record = FormatAssertionRecord(message ? message : L"", fileName ? fileName : L"", line, address, now);
    // The empty line after each record separates the records.
    AppendToLog(Processes::GetSelfPath() + L"Debug_Log.Log", tk::FromWide(record + L"\r\n", CP_ACP));
    throw tk::EAbort();
}
