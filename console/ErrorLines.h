#pragma once
// An error line of a run taken apart, so that the command line can write
// it as editors and build servers read compiler errors
// ("file(line): error E2029: text [d12 Win32 cxGridRS29]") and --json can
// give its parts. The window's log keeps the line as the engine wrote it.
#include <string>
#include <string_view>

namespace kc {

struct ErrorRecord {
    std::wstring file;  // empty when the line names none
    int line = 0;       // 0 when none
    std::wstring code;  // the compiler's ("E2029", "F1026"), or ours (kUncodedError)
    std::wstring text;  // the compiler's own text after the code
    std::wstring version, platform, package;  // empty when not known
};

// The code of an error line that carries none of its own (a tool's, the read-back's).
inline constexpr wchar_t kUncodedError[] = L"K300";

// `line` as the engine logs it: `prefix`, then for a step of the plan its
// label ("[d12 Win32 cxGridRS29] "), then the compiler's or tool's text.
// `version`: the version that runs, for a template's lines, which carry no label.
ErrorRecord ReadErrorLine(std::wstring_view line, std::wstring_view prefix, const std::wstring& version);

// "file(line): error CODE: text [version platform package]"; without a file
// the package (or Kestrune) stands before the colon.
std::wstring CommandLineForm(const ErrorRecord& error);

}  // namespace kc
