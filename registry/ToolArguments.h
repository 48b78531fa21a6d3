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

// A key or value name upper-cased, as the registry compares names (letter
// case aside), through kernel32 only.
std::wstring UpperName(const std::wstring& name);

}  // namespace regeditex
