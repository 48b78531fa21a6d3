#include "jobs/OutputInterpreter.h"

#include <climits>

#include "toolkit/Controls.h"
#include "toolkit/Text.h"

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
                w.find(L"错误") != std::wstring::npos || w.find(L"致命") != std::wstring::npos;
    size_t p = w.find(L"position:");
    if (p != std::wstring::npos) {
        r.hasMarker = true;
        r.marker = ParseMarkerValue(w.substr(p + 9));
    }
    return r;
}

const wchar_t* ErrorPrefixFor(int tag) {
    switch (tag) {
    case 1: return L"【编译错误】：";
    case 2: return L"【安装错误】：";
    case 3: return L"【卸载错误】：";
    }
    return L"";
}

const wchar_t* ErrorStopMessageFor(int tag) {
    switch (tag) {
    case 1: return L"编译中遇到错误按您的设置已自动退出！！！";
    case 2: return L"安装中遇到错误按您的设置已自动退出！！！";
    case 3: return L"卸载中遇到错误按您的设置已自动退出！！！";
    }
    return L"";
}
