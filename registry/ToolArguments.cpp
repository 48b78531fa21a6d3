/*
 * Takes a raw command line apart and translates its operands. SkipProgramName and SplitArguments
 * share one word scanner, so the program's name ends by the same rule as any argument.
 * EscapeOperand and UnescapeOperand are each other's inverse and work after the splitting, on
 * single operands.
 */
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
        // Blanks at the end of the line add no empty argument. Past this test NextWord starts on a
        // non-blank character and consumes it, so the loop ends.
        if (pos >= commandLine.size()) break;
        // The line a"b c"d "" gives two arguments, "ab cd" and an empty one.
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
    // Without a backslash the whole path is the root: "hkcu" alone succeeds with an empty subkey.
    std::wstring root = base::UpperAscii(keyPath.substr(0, slash));
    if (root != L"HKEY_CURRENT_USER" && root != L"HKCU") return false;
    subKey = slash == std::wstring_view::npos ? std::wstring() : std::wstring(keyPath.substr(slash + 1));
    return true;
}

std::wstring EscapeOperand(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c >= L' ' && c <= L'~' && c != L'"' && c != L'%' && c != L'`') {
            out += c;
            continue;
        }
        const wchar_t* hex = L"0123456789ABCDEF";
        // Highest digit first: "%" is 0x25 and becomes `0025.
        const wchar_t escaped[] = {L'`', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
        out.append(escaped, 5);
    }
    return out;
}

bool UnescapeOperand(std::wstring_view escaped, std::wstring& text) {
    // Cleared before `escaped` is read, so `escaped` must not be a view of `text`. After a failure
    // `text` holds the part decoded so far.
    text.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != L'`') {
            text += escaped[i];
            continue;
        }
        // In "`0041" i is 0 and the size 5, so 0 + 4 is the last index and passes; one digit fewer
        // fails.
        if (i + 4 >= escaped.size()) return false;
        unsigned value = 0;
        for (size_t k = 1; k <= 4; ++k) {
            const wchar_t h = escaped[i + k];
            const int digit = h >= L'0' && h <= L'9'   ? h - L'0'
                              : h >= L'A' && h <= L'F' ? h - L'A' + 10
                              : h >= L'a' && h <= L'f' ? h - L'a' + 10
                                                       : -1;
            if (digit < 0) return false;
            value = value * 16 + (unsigned)digit;
        }
        text += (wchar_t)value;
        i += 4;
    }
    return true;
}

}  // namespace regeditex
