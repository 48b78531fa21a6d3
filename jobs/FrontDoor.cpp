/*
 * Turns the note of a run that was cut short into lines to show, and formats the line that closes
 * a run's log.
 */
#include "jobs/FrontDoor.h"

#include <cwchar>

#include "jobs/RunReport.h"
#include "keptstate/RunningNote.h"
#include "base/Text.h"

namespace frontdoor {

std::vector<std::wstring> TakeCutShortNote() {
    const RunningNote cutShort = RunningNote::Take();
    if (cutShort.operation.empty()) return {};
    return base::SplitLines(cutShort.Message());
}

std::wstring RunEndLine(const SYSTEMTIME& t, ULONGLONG milliseconds) {
    // Date and time take 19 characters and the terminator one more.
    wchar_t ended[32];
    swprintf(ended, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return L"==== 结束于 " + std::wstring(ended) + L"，用时 " + RunSummary::Duration(milliseconds) + L" ====";
}

}  // namespace frontdoor
