#include "base/Text.h"

#include "base/Exceptions.h"
#include "base/UniqueHandle.h"

namespace base {

std::wstring ToWide(std::string_view bytes, UINT cp) {
    // Windows treats a length of zero as an error, so empty input is answered here.
    if (bytes.empty()) return {};
    // The length is passed explicitly, so no terminating null is needed or counted, and nulls
    // inside the text are converted like other characters.
    int n = ::MultiByteToWideChar(cp, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    ::MultiByteToWideChar(cp, 0, bytes.data(), (int)bytes.size(), out.data(), n);
    return out;
}

std::string FromWide(std::wstring_view text, UINT cp, bool* lossy) {
    if (lossy) *lossy = false;
    if (text.empty()) return {};
    // UTF-7/8 refuse the default-char arguments.
    bool utf = cp == CP_UTF8 || cp == CP_UTF7;
    BOOL used = FALSE;
    int n = ::WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), nullptr, 0, nullptr,
                                  utf ? nullptr : &used);
    std::string out(n, '\0');
    ::WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), out.data(), n, nullptr,
                          utf ? nullptr : &used);
    // Windows sets this flag when it had to put the code page's default character in place of one
    // it could not map.
    if (lossy && used) *lossy = true;
    // A best-fit mapping (for example a letter with an accent to the plain
    // letter) is no loss for Windows but names another file: check the way back.
    if (lossy && !utf && !used && ToWide(out, cp) != text) *lossy = true;
    return out;
}

bool FitsCodePage(std::wstring_view text, UINT cp) {
    bool lossy = false;
    FromWide(text, cp, &lossy);
    return !lossy;
}

std::wstring Trim(std::wstring_view s) {
    // The text kept is s[b, e). If it is all blanks, b reaches e, the second loop does not run and
    // the result is empty.
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= L' ') ++b;
    while (e > b && s[e - 1] <= L' ') --e;
    return std::wstring(s.substr(b, e - b));
}

std::wstring LowerAscii(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z') c = (wchar_t)(c + 32);
    return out;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           (a.empty() || ::CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_EQUAL);
}

std::wstring Joined(std::initializer_list<std::wstring_view> parts) {
    size_t size = 0;
    for (std::wstring_view part : parts) size += part.size();
    std::wstring text;
    text.reserve(size);
    for (std::wstring_view part : parts) text += part;
    return text;
}

std::wstring UpperAscii(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out)
        if (c >= L'a' && c <= L'z') c = (wchar_t)(c - 32);
    return out;
}

std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
    // An empty search text is found at every position without moving pos on, so the loop below
    // would never end.
    if (from.empty()) return std::wstring(s);
    std::wstring out;
    out.reserve(s.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(from, pos);
        if (hit == std::wstring_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

static size_t LastDelimiter(std::wstring_view path) {
    // A colon counts too, so "C:a.txt" splits into "C:" and "a.txt". A forward slash does not.
    return path.find_last_of(L"\\:");
}

std::wstring FileNameOf(std::wstring_view path) {
    size_t p = LastDelimiter(path);
    return std::wstring(p == std::wstring_view::npos ? path : path.substr(p + 1));
}

std::wstring FolderOf(std::wstring_view path) {
    size_t p = LastDelimiter(path);
    return p == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, p + 1));
}

std::vector<std::wstring> SplitAt(std::wstring_view text, std::wstring_view separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::wstring_view::npos; start = at + separator.size())
        parts.emplace_back(text.substr(start, at - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is one line end, so its LF is skipped here. "a\r\nb\n" gives "a" and "b";
            // "a\n\nb" keeps the empty line in the middle.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFileBytes(const std::wstring& path, std::string& out) {
    // Sharing for writing lets a file be read while another process still has it open to write.
    UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A failure up to the size query leaves `out` as it was; a failed read leaves it already
    // resized. An empty file succeeds with empty `out`.
    if (!f) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(f.get(), &size)) return false;
    out.assign((size_t)size.QuadPart, '\0');
    DWORD done = 0;
    if (!out.empty() && (!::ReadFile(f.get(), out.data(), (DWORD)out.size(), &done, nullptr) || done != out.size()))
        return false;
    return true;
}

void WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        DWORD e = ::GetLastError();
        throw Exception(L"Cannot create file \"" + path + L"\". " + SystemErrorText(e));
    }
    DWORD done = 0;
    if (bytes.empty()) return;
    const BOOL ok = ::WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr);
    if (!ok || done != bytes.size()) {
        // A write cut short succeeds with no error of its own: the disk is full.
        DWORD e = ok ? (DWORD)ERROR_DISK_FULL : ::GetLastError();
        throw Exception(L"Cannot write file \"" + path + L"\". " + SystemErrorText(e));
    }
}

std::wstring SystemErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    // IGNORE_INSERTS leaves marks such as %1 in the message as they are, since no arguments are
    // given to fill them.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, (LPWSTR)&buf, 0, nullptr);
    // A code without a system message still gives text, such as "Error 12345.".
    std::wstring s = n && buf ? std::wstring(buf, n) : L"Error " + std::to_wstring(code) + L".";
    if (buf) ::LocalFree(buf);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L' ')) s.pop_back();
    return s;
}

}  // namespace base
