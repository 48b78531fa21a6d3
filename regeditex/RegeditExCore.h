#pragma once
// The registry edit tool's logic, callable from tests. The install and
// uninstall scripts call the tool once per registry entry:
//   RegeditEx     <key path> <value name> <data>   add (value or list item)
//   RegeditEx -ud <key path> <value name> <data>   delete the value
//   RegeditEx -uc <key path> <value name> <data>   remove the list item
// "-x" before any of them: the three operands are escaped (EscapeOperand in
// registry/ToolArguments.h), for text that a quoted script argument or the
// script's code page cannot carry (a double quote, a character outside the
// code page).
// A call is done by the rules the engine previews it by (reg::ApplyCall in
// registry/RegistryCall), on the live registry. Uses base::SystemErrorText
// (base/Text.cpp) and the registry units it names, which the linking
// program brings.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "registry/ListValue.h"
#include "registry/RegistryCall.h"
#include "registry/ToolArguments.h"

namespace regeditex {

// The list-value rules the tool changes values by (registry/ListValue).
using listvalue::AddListItem;
using listvalue::JoinList;
using listvalue::RemoveListItem;
using listvalue::SplitList;

// The outcome of one call: exit code 0 and no message, or a non-zero code and
// one line that contains "error".
struct Outcome {
    int exitCode = 0;
    std::wstring message;
};

enum ExitCode : int {
    Exit_Ok = 0,
    Exit_Usage = 1,     // wrong operand count or unknown flag
    Exit_Root = 2,      // a root other than the current user's
    Exit_Registry = 3,  // a registry call failed, or the value is no single text
    Exit_Item = 4,      // the item to add or remove contains ";"
};

// The name of the mutex that every call on one value holds while it changes
// that value: "Local\Kestrune.RegeditEx." and a hash of the subkey path and
// the value name, both taken without regard to case.
std::wstring LockName(const std::wstring& subKey, const std::wstring& valueName);

// The registry operation behind each form, on HKEY_CURRENT_USER. Each holds
// the value's mutex (LockName) from its read to its write. A text value with
// a NUL inside counts as no text: it is refused, not rewritten.
// Add: creates the key path and a REG_SZ value holding `data`, or appends
// `data` as an item to the existing text (keeping REG_EXPAND_SZ). Data that
// contains ";" is refused (Exit_Item), as it is by Remove item.
Outcome AddValue(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data);
// Delete: removes the value; a missing key or value is no error.
Outcome DeleteValue(const std::wstring& keyPath, const std::wstring& valueName);
// Remove item: takes `data` out of the value's list; a missing key, value
// or item is no error. Removing the only item leaves an empty value.
Outcome RemoveValueItem(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data);

// One call, read from its operands, done under the value's lock.
Outcome Apply(const reg::RegistryCall& call);

// The whole call: arguments after the program name to the outcome.
Outcome Run(const std::vector<std::wstring>& args);

}  // namespace regeditex
