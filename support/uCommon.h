#pragma once
// Process, timing and diagnostics helpers.
#include <windows.h>

#include <string>

class TCommonFunctions {
public:
    TCommonFunctions() = delete;
    // True when a running process has that executable name (ASCII case ignored).
    static bool CheckProcess(const std::wstring& psProcessName);
    // Ends every process of that name except this one; true when at least
    // one was opened for termination.
    static bool KillProcess(const std::wstring& psProcessName);
    // Pauses, dispatching window messages all the while; returns at once
    // for 0 or less.
    static void Delay(int msecs);
    // Dispatches every message pending for this thread.
    static void ProcessWindowsMessageQueue();
    // The whole path of the program's executable, however long; "C:\" when
    // the system gives none.
    static std::wstring GetSelfFileName();
    static std::wstring GetSelfPath();  // ends in "\"
};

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
