#pragma once
// How the registry edit tool reads its command line: the tool itself, and
// the engine that works out before a run what a script's calls of it will
// change.
#include <string>
#include <string_view>
#include <vector>

namespace regeditex {

// Splits a raw command line: blanks and tabs outside quotes separate, every
// double quote toggles quoting and is dropped, a backslash is ordinary, an
// unclosed quote ends the last argument. A lone "" is an empty argument.
std::vector<std::wstring> SplitArguments(const std::wstring& commandLine);

// The command line after the program's own name, which is the first word by
// the same rule (so a quoted path with blanks is one name).
std::wstring SkipProgramName(const std::wstring& commandLine);

// The current user's root from a key path ("HKEY_CURRENT_USER\..." or
// "HKCU\...", root name in any case), with the subkey below it. False for
// any other root.
bool ParseKeyPath(std::wstring_view keyPath, std::wstring& subKey);

// The escaped form of the tool's operands ("RegeditEx -x"), which the
// script writer makes and the tool reads: all printable ASCII, so that a
// quoted script argument carries it whole and any code page holds it. "`"
// and four hex digits stand for one UTF-16 unit; every character outside
// " " to "~", and the double quote, "%" and "`" themselves, are written so.
std::wstring EscapeOperand(std::wstring_view text);
// Back to the text; false when a "`" is not followed by four hex digits.
bool UnescapeOperand(std::wstring_view escaped, std::wstring& text);

}  // namespace regeditex
