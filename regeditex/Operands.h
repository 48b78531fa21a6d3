#pragma once
// The escaped form of the registry edit tool's operands ("RegeditEx -x"),
// which the script writer makes and the tool reads: all printable ASCII, so
// that a quoted script argument carries it whole and any code page holds
// it. "`" and four hex digits stand for one UTF-16 unit; every character
// outside " " to "~", and the double quote, "%" and "`" themselves, are
// written so.
#include <string>
#include <string_view>

namespace regeditex {

inline std::wstring EscapeOperand(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c >= L' ' && c <= L'~' && c != L'"' && c != L'%' && c != L'`') {
            out += c;
            continue;
        }
        out += L'`';
        for (int shift = 12; shift >= 0; shift -= 4) out += L"0123456789ABCDEF"[(c >> shift) & 15];
    }
    return out;
}

// Back to the text; false when a "`" is not followed by four hex digits.
inline bool UnescapeOperand(std::wstring_view escaped, std::wstring& text) {
    text.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != L'`') {
            text += escaped[i];
            continue;
        }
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
