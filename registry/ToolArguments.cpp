#include "registry/ToolArguments.h"

#include <windows.h>

#include "base/Text.h"

namespace regeditex {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// One word from `pos` on by the splitting rule; `pos` ends on the separator
// (or the end of the line).
std::wstring NextWord(const std::wstring& line, size_t& pos) {
    std::wstring word;
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        wchar_t c = line[pos];
        if (c == L'"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            word.push_back(c);
        }
    }
    return word;
}

void SkipBlanks(const std::wstring& line, size_t& pos) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

}  // namespace

std::vector<std::wstring> SplitArguments(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    size_t pos = 0;
    for (;;) {
        SkipBlanks(commandLine, pos);
        if (pos >= commandLine.size()) break;
        args.push_back(NextWord(commandLine, pos));
    }
    return args;
}

std::wstring SkipProgramName(const std::wstring& commandLine) {
    size_t pos = 0;
    SkipBlanks(commandLine, pos);
    NextWord(commandLine, pos);
    return commandLine.substr(pos);
}

bool ParseKeyPath(std::wstring_view keyPath, std::wstring& subKey) {
    size_t slash = keyPath.find(L'\\');
    std::wstring root = tk::UpperAscii(keyPath.substr(0, slash));
    if (root != L"HKEY_CURRENT_USER" && root != L"HKCU") return false;
    subKey = slash == std::wstring_view::npos ? std::wstring() : std::wstring(keyPath.substr(slash + 1));
    return true;
}

// Through kernel32: user32 alone would cost every call of the tool a
// connection to the window system (twice the time of a call under Wine).
std::wstring UpperName(const std::wstring& s) {
    if (s.empty()) return s;
    std::wstring upper(s.size(), L'\0');
    if (!::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s.data(), (int)s.size(), upper.data(), (int)upper.size()))
        return s;
    return upper;
}

}  // namespace regeditex
