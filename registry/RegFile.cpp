#include "registry/RegFile.h"

#include <cstring>
#include <cwchar>

#include "base/Text.h"

namespace regfile {

const wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";

namespace {

bool StartsWith(const std::wstring& s, const std::wstring& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Backslash and quote each get a backslash in front, so C:\a is written C:\\a. ParseValueName and
// ParseString undo this.
std::wstring Escaped(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out;
}

std::wstring ValueName(const std::wstring& name) { return name.empty() ? L"@" : L"\"" + Escaped(name) + L"\""; }

// A REG_SZ the "name"="text" form gives back byte for byte: one text, its
// terminator, no line break inside.
bool IsPlainText(const reg::RegValue& v) {
    return v.type == REG_SZ && reg::IsExactText(v) && reg::TextOf(v).find_first_of(L"\r\n") == std::wstring::npos;
}

// hex(N): bytes as the registry editor writes them, lines broken before 80
// characters with a trailing "\".
std::wstring HexData(const std::wstring& prefix, DWORD type, const std::vector<BYTE>& data) {
    // Room for the longest head, "hex(ffffffff):", which takes 14 characters and the terminator.
    wchar_t head[16];
    if (type == REG_BINARY)
        std::swprintf(head, 16, L"hex:");
    else
        std::swprintf(head, 16, L"hex(%x):", (unsigned)type);
    std::wstring out = prefix + head;
    size_t lineLength = out.size();
    for (size_t i = 0; i < data.size(); ++i) {
        wchar_t byte[4];
        std::swprintf(byte, 4, L"%02x", data[i]);
        out += byte;
        lineLength += 2;
        if (i + 1 < data.size()) {
            out += L',';
            ++lineLength;
            // The count includes the comma just written. A run-on line starts at 2 for its indent
            // and grows by 3 a byte, so it breaks after 25 bytes at 77, or 78 with the backslash.
            if (lineLength > 76) {
                out += L"\\\r\n  ";
                lineLength = 2;
            }
        }
    }
    return out;
}

bool HexDigit(wchar_t c, int& v) {
    if (c >= L'0' && c <= L'9') v = c - L'0';
    else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
    else return false;
    return true;
}

bool ParseHexBytes(const std::wstring& s, std::vector<BYTE>& out) {
    out.clear();
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    };
    skip();
    // Nothing after the colon is valid and means a value of zero bytes.
    if (i == s.size()) return true;
    for (;;) {
        skip();
        int hi, lo;
        // Each byte needs exactly two digits, so "1,02" fails. A comma at the end fails as well,
        // because the loop comes back here and finds no pair.
        if (i + 1 >= s.size() || !HexDigit(s[i], hi) || !HexDigit(s[i + 1], lo)) return false;
        out.push_back((BYTE)(hi * 16 + lo));
        i += 2;
        skip();
        if (i == s.size()) return true;
        if (s[i] != L',') return false;
        ++i;
    }
}

// "name" or @ at the start of `line`; `pos` ends after the "=".
bool ParseValueName(const std::wstring& line, size_t& pos, std::wstring& name) {
    name.clear();
    if (line[0] == L'@') {
        pos = 1;
    } else {
        // A first character other than "@" is taken as the opening quote without a look; the
        // caller has to have checked it.
        pos = 1;
        for (;; ++pos) {
            if (pos >= line.size()) return false;
            wchar_t c = line[pos];
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the name.
            if (c == L'\\' && pos + 1 < line.size()) {
                name += line[++pos];
            } else if (c == L'"') {
                ++pos;
                break;
            } else {
                name += c;
            }
        }
    }
    if (pos >= line.size() || line[pos] != L'=') return false;
    ++pos;
    return true;
}

bool ParseString(const std::wstring& s, std::vector<BYTE>& out) {
    if (s.empty() || s[0] != L'"') return false;
    std::wstring text;
    size_t i = 1;
    for (;; ++i) {
        if (i >= s.size()) return false;
        if (s[i] == L'\\' && i + 1 < s.size()) {
            text += s[++i];
        } else if (s[i] == L'"') {
            break;
        } else {
            text += s[i];
        }
    }
    if (!base::Trim(s.substr(i + 1)).empty()) return false;
    text.push_back(L'\0');
    out.assign(reinterpret_cast<const BYTE*>(text.data()),
               reinterpret_cast<const BYTE*>(text.data()) + text.size() * sizeof(wchar_t));
    return true;
}

}  // namespace

// ---- Writing ----------------------------------------------------------------

std::wstring KeyLine(const std::wstring& key) { return L"[" + key + L"]"; }

std::wstring DeleteKeyLine(const std::wstring& key) { return L"[-" + key + L"]"; }

std::wstring ValueLine(const std::wstring& name, const reg::RegValue& value) {
    const std::wstring prefix = ValueName(name) + L"=";
    if (IsPlainText(value)) return prefix + L"\"" + Escaped(reg::TextOf(value)) + L"\"";
    DWORD number = 0;
    if (reg::NumberOf(value, number)) {
        wchar_t buf[20];
        std::swprintf(buf, 20, L"dword:%08x", (unsigned)number);
        return prefix + buf;
    }
    return HexData(prefix, value.type, value.data);
}

std::string FileBytes(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// ---- Reading ----------------------------------------------------------------

bool FileText(const std::string& bytes, std::wstring& text) {
    // A file that holds the mark alone passes and gives an empty text.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE' || bytes.size() % 2) return false;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return true;
}

bool StartsAsRegFile(const std::string& head) {
    if (head.size() < 2 || head[0] != '\xFF' || head[1] != '\xFE') return false;
    // The caller may pass just the first part of a file: an odd byte at its end is dropped by the
    // division instead of being refused as in FileText.
    const std::wstring text(reinterpret_cast<const wchar_t*>(head.data() + 2), (head.size() - 2) / 2);
    return StartsWith(text, kHeader);
}

bool ParseSection(const std::wstring& line, bool& remove, std::wstring& key) {
    // A key name may itself hold "]", so the last one on the line closes it: "[a]b]" gives "a]b".
    size_t close = line.rfind(L']');
    if (close == std::wstring::npos || close < 2) return false;
    remove = line[1] == L'-';
    key = line.substr(remove ? 2 : 1, close - (remove ? 2 : 1));
    return true;
}

bool ParseValue(const std::vector<std::wstring>& lines, size_t& i, std::wstring& name, reg::RegValue& e,
                std::wstring& why) {
    auto fail = [&](const wchar_t* reason) {
        why = reason;
        return false;
    };
    const std::wstring line = base::Trim(lines[i]);
    size_t pos = 0;
    if (!ParseValueName(line, pos, name)) return fail(L"值名不完整");
    std::wstring data = line.substr(pos);
    if (StartsWith(data, L"hex")) {
        // Long data runs on over lines that end in "\".
        while (!data.empty() && data.back() == L'\\') {
            data.pop_back();
            if (++i >= lines.size()) return fail(L"数据不完整");
            data += base::Trim(lines[i]);
        }
        size_t colon = data.find(L':');
        if (colon == std::wstring::npos) return fail(L"数据类型不完整");
        std::wstring kind = data.substr(0, colon);
        if (kind == L"hex") {
            e.type = REG_BINARY;
        } else if (kind.size() > 5 && StartsWith(kind, L"hex(") && kind.back() == L')') {
            e.type = 0;
            for (size_t k = 4; k + 1 < kind.size(); ++k) {
                int v;
                if (!HexDigit(kind[k], v)) return fail(L"数据类型无效");
                e.type = e.type * 16 + v;
            }
        } else {
            return fail(L"数据类型无效");
        }
        if (!ParseHexBytes(data.substr(colon + 1), e.data)) return fail(L"十六进制数据无效");
    } else if (StartsWith(data, L"dword:")) {
        std::wstring digits = base::Trim(data.substr(6));
        if (digits.size() != 8) return fail(L"DWORD 数据无效");
        DWORD v = 0;
        for (wchar_t c : digits) {
            int d;
            if (!HexDigit(c, d)) return fail(L"DWORD 数据无效");
            v = v * 16 + d;
        }
        e = reg::NumberValue(v);
    } else {
        e.type = REG_SZ;
        if (!ParseString(data, e.data)) return fail(L"字符串数据无效");
    }
    return true;
}

}  // namespace regfile
