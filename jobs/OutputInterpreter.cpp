#include "jobs/OutputInterpreter.h"

#include <algorithm>
#include <climits>

#include "base/Text.h"

// Digits with an optional sign, as a whole; anything else is -1.
static int ParseMarkerValue(const std::wstring& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == L' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    if (i == s.size()) return -1;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') return -1;
        value = value * 10 + (s[i] - L'0');
        if (value > INT_MAX) return -1;
    }
    return (int)(negative ? -value : value);
}

LineReading ReadConsoleLine(const std::wstring& line) {
    LineReading r;
    std::wstring trimmed = tk::Trim(line);
    if (trimmed.empty()) {
        r.blank = true;
        return r;
    }
    r.working = tk::LowerAscii(trimmed);
    const std::wstring& w = r.working;
    r.isError = w.find(L"error") != std::wstring::npos || w.find(L"fatal:") != std::wstring::npos ||
                w.find(L"错误") != std::wstring::npos || w.find(L"致命") != std::wstring::npos ||
                // "…不是内部或外部命令…" (Windows), "无法将 … 识别为内部或外部命令" (Wine).
                w.find(L"内部或外部命令") != std::wstring::npos ||
                w.find(L"is not recognized as an internal or external command") != std::wstring::npos;
    size_t p = w.find(L"position:");
    if (p != std::wstring::npos) {
        r.hasMarker = true;
        r.marker = ParseMarkerValue(w.substr(p + 9));
    }
    return r;
}

LineAction InterpretLine(const std::wstring& text, const std::wstring& errorPrefix, bool stopOnError, int progress) {
    LineAction action;
    LineReading line = ReadConsoleLine(text);
    if (line.blank) return action;
    if (line.isError) {
        action.error = true;
        action.stop = stopOnError;
        action.logLine = errorPrefix + line.working;
        if (stopOnError) return action;
    }
    if (line.hasMarker && line.marker != -1 && progress >= 0 && line.marker > progress)
        action.progress = std::min(line.marker, 100);
    return action;
}
