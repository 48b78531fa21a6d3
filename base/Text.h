#pragma once
// Text helpers. Inside the program text is UTF-16; conversion to and from a
// code page happens here, at the edges (files, pipes, scripts).
#include <windows.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Bytes in code page `cp` to UTF-16.
std::wstring ToWide(std::string_view bytes, UINT cp = CP_ACP);
// UTF-16 to bytes in code page `cp`. When `lossy` is given it is set to true
// if some character has no form in that code page.
std::string FromWide(std::wstring_view text, UINT cp = CP_ACP, bool* lossy = nullptr);
// True when every character of `text` has a form in code page `cp`.
bool FitsCodePage(std::wstring_view text, UINT cp = CP_ACP);

// Removes every character with a code up to 32 from both ends.
std::wstring Trim(std::wstring_view s);
// Only the ASCII letters change.
std::wstring LowerAscii(std::wstring_view s);
std::wstring UpperAscii(std::wstring_view s);
// Names as Windows compares paths and registry keys: letter case aside
// (every letter, not only ASCII).
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b);
// The parts one after another: one out-of-line join in place of a chain of
// "+", which the compiler writes out at every place it stands.
std::wstring Joined(std::initializer_list<std::wstring_view> parts);
// Replaces every occurrence, case-sensitively, in one left-to-right pass.
std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to);
// The text after the last "\" or ":" (the whole text when there is none).
std::wstring FileNameOf(std::wstring_view path);
// The text up to and including the last "\" or ":" (empty when there is none).
std::wstring FolderOf(std::wstring_view path);
// Splits at CR LF, lone CR or lone LF; a final line end gives no empty line.
std::vector<std::wstring> SplitLines(std::wstring_view text);
// The parts between each `separator`, empty ones kept: one more than
// there are separators (an empty text is one empty part).
std::vector<std::wstring> SplitAt(std::wstring_view text, std::wstring_view separator);

bool FileExists(const std::wstring& path);       // a file, not a folder
bool DirectoryExists(const std::wstring& path);  // a folder

// Whole-file access, in bytes.
bool ReadFileBytes(const std::wstring& path, std::string& out);
// Throws base::Exception with the system's reason when the file cannot be written.
void WriteFileBytes(const std::wstring& path, std::string_view bytes);

// The system's message for an error code, without the trailing line end.
std::wstring SystemErrorText(DWORD code);

}  // namespace base
