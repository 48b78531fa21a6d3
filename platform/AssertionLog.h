#pragma once
// The program's run-time assertion and its log, "Debug_Log.Log" beside the
// executable.
#include <windows.h>

#include <string>

// The failed-assertion handler: appends a record to "Debug_Log.Log" beside
// the executable, then ends the operation with the silent abort (tk::EAbort).
// The code address reported is the return address of the call, the place
// of the failed check.
[[noreturn]] __attribute__((noinline)) void AssertionFailed(const wchar_t* message, const wchar_t* fileName, int line);
// The record as the handler writes it (without the final empty line).
std::wstring FormatAssertionRecord(const std::wstring& message, const std::wstring& fileName, int line,
                                   const void* address, const SYSTEMTIME& localTime);

#define KESTRUNE_WIDEN2(x) L##x
#define KESTRUNE_WIDEN(x) KESTRUNE_WIDEN2(x)
// The program's own run-time assertion.
#define KASSERT(cond, message)                                                   \
    do {                                                                         \
        if (!(cond)) ::AssertionFailed((message), KESTRUNE_WIDEN(__FILE__), __LINE__); \
    } while (0)
