#include "jobs/OutputInterpreter.h"

#include <algorithm>
#include <climits>

#include "base/Text.h"

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsWordChar(wchar_t c) { return IsAsciiLetter(c) || IsDigit(c) || c == L'_'; }

// Digits with an optional sign, as a whole; anything else is -1.
int ParseMarkerValue(const std::wstring& s) {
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

size_t SkipBlanks(const std::wstring& w, size_t i) {
    while (i < w.size() && (w[i] == L' ' || w[i] == L'\t')) ++i;
    return i;
}

// A message's kind at `pos` of a lower-cased line: "error", "fatal" or
// "fatal error" (or the Chinese words) as a whole word, then a colon, or a
// message number and a colon ("error E2003: ...").
bool ErrorKindAt(const std::wstring& w, size_t pos) {
    static const wchar_t* const kinds[] = {L"fatal error", L"error", L"fatal", L"致命错误", L"错误", L"致命"};
    for (const wchar_t* kind : kinds) {
        const std::wstring_view k = kind;
        if (w.compare(pos, k.size(), k) != 0) continue;
        size_t i = pos + k.size();
        if (IsAsciiLetter(k[0]) && i < w.size() && IsWordChar(w[i])) continue;  // "errors", "errorhint"
        size_t after = SkipBlanks(w, i);
        if (after < w.size() && (w[after] == L':' || w[after] == L'：')) return true;
        if (after > i && after + 1 < w.size() && IsAsciiLetter(w[after]) && IsDigit(w[after + 1])) {
            size_t j = after + 1;
            while (j < w.size() && IsDigit(w[j])) ++j;
            if (j < w.size() && w[j] == L':') return true;
        }
    }
    return false;
}

// Where the message after a source location begins: the first "(line)" or
// "(line,column)" followed by a blank (an optional colon between), as the
// compiler writes "Unit.pas(12) Error: ..." and "Unit.pas(12,5): error ...".
// npos when the line has none.
size_t AfterLocation(const std::wstring& w) {
    for (size_t open = w.find(L'('); open != std::wstring::npos; open = w.find(L'(', open + 1)) {
        size_t i = open + 1, digits = 0;
        while (i < w.size() && (IsDigit(w[i]) || (w[i] == L',' && digits))) {
            digits += IsDigit(w[i]);
            ++i;
        }
        if (!digits || i >= w.size() || w[i] != L')' || w[i - 1] == L',') continue;
        ++i;
        if (i < w.size() && w[i] == L':') ++i;
        if (i < w.size() && w[i] == L' ') return SkipBlanks(w, i);
    }
    return std::wstring::npos;
}

// "[dcc32 Error]", "[dcc64 Fatal Error]", "[Error]" at the start.
bool BracketedError(const std::wstring& w) {
    if (w.empty() || w[0] != L'[') return false;
    const size_t close = w.find(L']');
    if (close == std::wstring::npos) return false;
    const std::wstring_view inside = std::wstring_view(w).substr(1, close - 1);
    const std::wstring_view word = L"error";
    if (inside.size() < word.size() || inside.substr(inside.size() - word.size()) != word) return false;
    const std::wstring_view before = inside.substr(0, inside.size() - word.size());
    if (before.empty() || before.back() == L' ') {
        for (wchar_t c : before)
            if (!IsWordChar(c) && c != L' ') return false;
        return true;
    }
    return false;
}

bool IsErrorLine(const std::wstring& w) {
    // The command processor's report of a command it could not run:
    // "…不是内部或外部命令…" (Windows), "无法将 … 识别为内部或外部命令" (Wine).
    if (w.find(L"内部或外部命令") != std::wstring::npos ||
        w.find(L"is not recognized as an internal or external command") != std::wstring::npos)
        return true;
    if (BracketedError(w)) return true;
    // xcopy's failure to write a copy.
    if (w.rfind(L"file creation error", 0) == 0 || w.rfind(L"文件创建错误", 0) == 0) return true;
    if (ErrorKindAt(w, 0)) return true;
    const size_t message = AfterLocation(w);
    if (message != std::wstring::npos && ErrorKindAt(w, message)) return true;
    // A tool that names itself first: "RegeditEx error: ...".
    size_t i = 0;
    while (i < w.size() && (IsWordChar(w[i]) || w[i] == L'.' || w[i] == L'-')) ++i;
    return i > 0 && i < w.size() && w[i] == L' ' && ErrorKindAt(w, SkipBlanks(w, i));
}

}  // namespace

std::wstring ShowBuildDriveAs(const std::wstring& line, const std::wstring& folder) {
    std::wstring out;
    size_t from = 0;
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        if ((line[i] != L'w' && line[i] != L'W') || line[i + 1] != L':' || line[i + 2] != L'\\') continue;
        if (i > 0 && (IsWordChar(line[i - 1]) || line[i - 1] == L'\\' || line[i - 1] == L':')) continue;
        out.append(line, from, i - from);
        out += folder;
        from = i + 3;
        i += 2;
    }
    out.append(line, from, std::wstring::npos);
    return out;
}

LineReading ReadConsoleLine(const std::wstring& line) {
    LineReading r;
    r.text = base::Trim(line);
    if (r.text.empty()) {
        r.blank = true;
        return r;
    }
    r.working = base::LowerAscii(r.text);
    const std::wstring& w = r.working;
    r.isError = IsErrorLine(w);
    size_t p = w.find(L"position:");
    if (p != std::wstring::npos) {
        r.hasMarker = true;
        r.marker = ParseMarkerValue(w.substr(p + 9));
    }
    return r;
}

LineAction InterpretLine(const std::wstring& text, const std::wstring& errorPrefix, bool stopOnError, int progress,
                         const std::wstring& buildDriveFolder) {
    LineAction action;
    LineReading line = ReadConsoleLine(text);
    if (line.blank) return action;
    if (line.isError) {
        action.error = true;
        action.stop = stopOnError;
        action.logLine =
            errorPrefix + (buildDriveFolder.empty() ? line.text : ShowBuildDriveAs(line.text, buildDriveFolder));
        if (stopOnError) return action;
    }
    if (line.hasMarker && line.marker != -1 && progress >= 0 && line.marker > progress)
        action.progress = std::min(line.marker, 100);
    return action;
}
