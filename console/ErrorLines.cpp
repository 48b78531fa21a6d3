#include "console/ErrorLines.h"

#include <cwctype>

#include "base/Text.h"

namespace kc {

namespace {

// The label of a step of the plan: "[d12 Win32 dxCoreRS29 调试版] ".
bool TakeLabel(std::wstring& rest, ErrorRecord& r) {
    if (!rest.starts_with(L"[")) return false;
    const size_t end = rest.find(L"] ");
    if (end == std::wstring::npos) return false;
    const std::wstring label = rest.substr(1, end - 1);
    // The IDE's own form ("[dcc32 Error] x.pas(12): ...") is the message, no label.
    for (const wchar_t* kind : {L" Error", L" Fatal", L" Warning", L" Hint"})
        if (label.ends_with(kind)) return false;
    const size_t first = label.find(L' ');
    r.version = label.substr(0, first);
    if (first != std::wstring::npos) {
        std::wstring more = label.substr(first + 1);
        if (more.starts_with(L"Win32") || more.starts_with(L"Win64")) {
            r.platform = more.substr(0, 5);
            more = base::Trim(more.substr(5));
        }
        r.package = more;
    }
    rest = rest.substr(end + 2);
    return true;
}

// A small reader of the compilers' error forms. Hand-written: the standard
// regular expressions would add several hundred KiB to the program.
struct Cursor {
    std::wstring_view s;
    size_t at = 0;
    bool End() const { return at >= s.size(); }
    void Blanks() {
        while (!End() && std::iswspace(s[at])) ++at;
    }
    bool Take(wchar_t c) {
        if (End() || s[at] != c) return false;
        ++at;
        return true;
    }
    bool TakeWord(std::initializer_list<const wchar_t*> words) {
        for (const wchar_t* w : words)
            if (s.substr(at).starts_with(w)) {
                at += std::wstring_view(w).size();
                return true;
            }
        return false;
    }
    bool Digits(std::wstring* out = nullptr) {
        const size_t from = at;
        while (!End() && s[at] >= L'0' && s[at] <= L'9') ++at;
        if (out) *out = std::wstring(s.substr(from, at - from));
        return at > from;
    }
    // [A-Z]?\d+
    bool Code(std::wstring& code) {
        const size_t from = at;
        if (!End() && s[at] >= L'A' && s[at] <= L'Z') ++at;
        if (!Digits()) {
            at = from;
            return false;
        }
        code = std::wstring(s.substr(from, at - from));
        return true;
    }
    // Blanks, an optional colon, blanks.
    void Separator() {
        Blanks();
        Take(L':');
        Blanks();
    }
    std::wstring Rest() const { return std::wstring(s.substr(std::min(at, s.size()))); }
};

// "(12)" or "(12,5)" at the cursor: the line number.
bool LineNumber(Cursor& c, bool column, std::wstring& number) {
    if (!c.Take(L'(') || !c.Digits(&number)) return false;
    if (column && c.Take(L',') && !c.Digits()) return false;
    return c.Take(L')');
}

// The code and the text after it, into the record.
bool CodeAndText(Cursor& c, ErrorRecord& r) {
    std::wstring code;
    if (!c.Code(code)) return false;
    c.Separator();
    r.code = code;
    r.text = c.Rest();
    return true;
}

// "file(12)" then what `between` takes, a code and the text: the file runs
// from `file` to a "(" after `from`, as short as fits.
template <class Between>
bool FileLineAndCode(std::wstring_view rest, size_t file, size_t from, bool column, Between between, ErrorRecord& r) {
    for (size_t open = rest.find(L'(', from); open != std::wstring_view::npos; open = rest.find(L'(', open + 1)) {
        Cursor c{rest, open};
        std::wstring number;
        if (!LineNumber(c, column, number) || !between(c)) continue;
        ErrorRecord found = r;
        if (!CodeAndText(c, found)) continue;
        found.file = std::wstring(rest.substr(file, open - file));
        found.line = std::stoi(number);
        r = found;
        return true;
    }
    return false;
}

// "file(12[,5]) [:] Error|Fatal [:] E2003 [:] text".
bool FileLineForm(std::wstring_view rest, ErrorRecord& r) {
    return FileLineAndCode(rest, 0, 1, true, [](Cursor& c) {
        c.Separator();
        if (!c.TakeWord({L"Error", L"Fatal", L"error", L"fatal"})) return false;
        c.Separator();
        return true;
    }, r);
}

// The IDE's form: "[dcc32 Error] file(12): E2003 text".
bool BracketedForm(std::wstring_view rest, ErrorRecord& r) {
    Cursor c{rest};
    if (!c.Take(L'[')) return false;
    const size_t word = c.at;
    while (!c.End() && (std::iswalnum(rest[c.at]) || rest[c.at] == L'_')) ++c.at;
    if (c.at == word || !c.Take(L' ') || !c.TakeWord({L"Error", L"Fatal"}) || !c.Take(L']')) return false;
    c.Blanks();
    return FileLineAndCode(rest, c.at, c.at + 1, false, [](Cursor& at) {
        at.Blanks();
        if (!at.Take(L':')) return false;
        at.Blanks();
        return true;
    }, r);
}

// "Error: E2003 text" or "Fatal: F1026 text".
bool NoFileForm(std::wstring_view rest, ErrorRecord& r) {
    Cursor c{rest};
    if (!c.TakeWord({L"Error", L"Fatal"})) return false;
    c.Blanks();
    if (!c.Take(L':')) return false;
    c.Blanks();
    return CodeAndText(c, r);
}

}  // namespace

ErrorRecord ReadErrorLine(std::wstring_view line, std::wstring_view prefix, const std::wstring& version) {
    ErrorRecord r;
    std::wstring rest(line.starts_with(prefix) ? line.substr(prefix.size()) : line);
    if (!TakeLabel(rest, r)) r.version = version;
    rest = base::Trim(rest);
    if (!FileLineForm(rest, r) && !BracketedForm(rest, r) && !NoFileForm(rest, r)) {
        r.code = kUncodedError;
        r.text = rest;
    }
    return r;
}

std::wstring CommandLineForm(const ErrorRecord& e) {
    std::wstring where = !e.file.empty() ? e.file + L"(" + std::to_wstring(e.line) + L")"
                         : !e.package.empty() ? e.package
                                              : std::wstring(L"Kestrune");
    std::wstring label;
    for (const std::wstring* part : {&e.version, &e.platform, &e.package})
        if (!part->empty()) label += (label.empty() ? L"" : L" ") + *part;
    return where + L": error " + e.code + L": " + e.text + (label.empty() ? L"" : L" [" + label + L"]");
}

}  // namespace kc
