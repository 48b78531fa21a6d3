#include "console/ErrorLines.h"

#include <regex>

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
            more = tk::Trim(more.substr(5));
        }
        r.package = more;
    }
    rest = rest.substr(end + 2);
    return true;
}

}  // namespace

ErrorRecord ReadErrorLine(std::wstring_view line, std::wstring_view prefix, const std::wstring& version) {
    ErrorRecord r;
    std::wstring rest(line.starts_with(prefix) ? line.substr(prefix.size()) : line);
    if (!TakeLabel(rest, r)) r.version = version;
    rest = tk::Trim(rest);
    static const std::wregex fileLine(LR"(^(.+?)\((\d+)(?:,\d+)?\)\s*:?\s*(?:Error|Fatal|error|fatal)\s*:?\s*([A-Z]?\d+)\s*:?\s*(.*)$)");
    static const std::wregex bracketed(LR"(^\[\w+ (?:Error|Fatal)\]\s*(.+?)\((\d+)\)\s*:\s*([A-Z]?\d+)\s*:?\s*(.*)$)");
    static const std::wregex noFile(LR"(^(?:Error|Fatal)\s*:\s*([A-Z]?\d+)\s*:?\s*(.*)$)");
    std::wsmatch m;
    if (std::regex_match(rest, m, fileLine) || std::regex_match(rest, m, bracketed)) {
        r.file = m[1].str();
        r.line = std::stoi(m[2].str());
        r.code = m[3].str();
        r.text = m[4].str();
    } else if (std::regex_match(rest, m, noFile)) {
        r.code = m[1].str();
        r.text = m[2].str();
    } else {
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
