#pragma once
// One call of the registry edit tool and its rules, done on a target: the
// tool does it on the registry, the engine on a picture of it before a run,
// so that what it shows is what the tool will do.
#include <string>
#include <vector>

#include "registry/Registry.h"

namespace reg {

// One call of the registry edit tool, as a script makes it.
struct RegistryCall {
    enum Form { Add, Delete, RemoveItem } form = Add;
    std::wstring keyPath;  // with its root, as the script writes it
    std::wstring name;
    std::wstring data;
};

// What became of a call. A registry fault carries the registry's code and
// the step that failed: the key (opened or made), the value's read, its
// write or its deletion.
struct CallResult {
    enum Fault { None, Root, Separator, NotText, NulInside, Key, Read, Write, Delete } fault = None;
    LONG code = ERROR_SUCCESS;
    bool Ok() const { return fault == None; }
};

// What is checked before the registry is touched, in this order: a key
// below HKEY_CURRENT_USER (its path below the root in `subKey`), an item
// without the list separator (a delete has none).
CallResult CheckCall(const RegistryCall& call, std::wstring& subKey);

// The call done on `target`:
// Add creates the key path and a REG_SZ value holding the data, or appends
// the data as an item to the existing text (keeping REG_EXPAND_SZ).
// Delete removes the value; a missing key or value is no error.
// RemoveItem takes the data out of the value's list; a missing key, value
// or item is no error, and removing the only item leaves an empty value.
// A value that is not text, or text with a NUL inside, is refused, not
// rewritten: a rewrite would lose what is not ours.
CallResult ApplyCall(RegistryTarget& target, const RegistryCall& call);
// The same, a refusal worded for the engine's log in `error`.
bool ApplyCall(RegistryTarget& target, const RegistryCall& call, std::wstring& error);

// The tool's operands after its program name: [-x] [-ud|-uc] <key path>
// <value name> <data>; with "-x" the three operands are escaped
// (registry/ToolArguments.h). `bad` names the option or operand at fault.
enum class CallArgs { Ok, UnknownOption, OperandCount, BadEscape };
CallArgs ReadCall(const std::vector<std::wstring>& args, RegistryCall& call, std::wstring& bad);

}  // namespace reg
