#include "support/uCommon.h"
#include "toolkit/Exceptions.h"
// Placeholder: implemented with the process and timing helpers.
bool TCommonFunctions::CheckProcess(const std::wstring&) { return false; }
bool TCommonFunctions::KillProcess(const std::wstring&) { return false; }
void TCommonFunctions::Delay(int msecs) { if (msecs > 0) ::Sleep(msecs); }
void TCommonFunctions::ProcessWindowsMessageQueue() {}
std::wstring TCommonFunctions::GetSelfFileName() { return L"C:\\"; }
std::wstring TCommonFunctions::GetSelfPath() { return L"C:\\"; }
void AssertionFailed(const wchar_t*, const wchar_t*, int) { throw tk::EAbort(); }
std::wstring FormatAssertionRecord(const std::wstring&, const std::wstring&, int, const void*, const SYSTEMTIME&) { return {}; }
