#pragma once
// The registry edit tool's logic, callable from tests.
#include <string>
#include <vector>

namespace regeditex {

// Splits a raw command line: blanks and tabs outside quotes separate, every
// double quote toggles quoting and is dropped, a backslash is ordinary, an
// unclosed quote ends the last argument.
std::vector<std::wstring> SplitArguments(const std::wstring& commandLine);

}  // namespace regeditex
