#pragma once
// The registry as this program sees it: one value type, the rules of a key
// path, and one way of reading and writing keys (by root and path, each call
// opening and closing its own key). A 32-bit program asks for no view, so it
// sees the 32-bit one. Needs only advapi32 and kernel32: the registry edit
// tool links it too.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace reg {

// One value's type and bytes, as the registry stores them.
struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const RegValue&) const = default;
};

// ---- Values ----
// A text value as the registry edit tool and the install note write it
// (with its final NUL).
RegValue TextValue(const std::wstring& text, DWORD type = REG_SZ);
RegValue NumberValue(DWORD number);
bool IsText(const RegValue& value);
// The text up to its first NUL; empty for a value that is not text.
std::wstring TextOf(const RegValue& value);
// A text whose characters go on after a NUL: it is no one text, and
// rewriting it from its first part would lose the rest. Trailing NULs are
// terminators, not characters.
bool HoldsNulInside(const RegValue& value);
// Exactly the bytes TextValue writes for some text: an even size, one NUL
// at the end and none before it (the type is not looked at).
bool IsExactText(const RegValue& value);
// A REG_DWORD of four bytes.
bool NumberOf(const RegValue& value, DWORD& number);

// ---- Key paths ----
// Names ignore case, as the registry compares them (through kernel32 only).
std::wstring UpperName(const std::wstring& name);
// Without backslashes at either end.
std::wstring TrimKey(std::wstring_view key);
// `key` is `scope` or lies below it, letter case aside; both trimmed.
bool IsWithin(const std::wstring& key, const std::wstring& scope);
// "A\B\C": "A\B" and "C"; a key without a backslash has no parent.
std::wstring ParentKey(const std::wstring& key);
std::wstring LastName(const std::wstring& key);

// ---- Keys ----
// What a key holds, in the order the registry lists it.
struct KeyContents {
    std::vector<std::pair<std::wstring, RegValue>> values;
    std::vector<std::wstring> subkeys;
};
// False when the key does not open with `access`, or a listing fails
// (`contents` then holds what was read before it).
bool ReadKey(HKEY root, const std::wstring& key, KeyContents& contents, REGSAM access = KEY_READ);
bool KeyExists(HKEY root, const std::wstring& key, REGSAM access = KEY_READ);
// The key exists and holds neither values nor subkeys.
bool KeyIsEmpty(HKEY root, const std::wstring& key);
// The registry's code: ERROR_FILE_NOT_FOUND for a missing key or value.
// `keyFailed` (when given) says whether the key itself did not open.
// The value is read whole, asked again while it grows in between.
LONG ReadValue(HKEY root, const std::wstring& key, const std::wstring& name, RegValue& value,
               REGSAM access = KEY_QUERY_VALUE, bool* keyFailed = nullptr);
// Creates the key (and its parents) when missing.
LONG WriteValue(HKEY root, const std::wstring& key, const std::wstring& name, const RegValue& value,
                bool* keyFailed = nullptr);
LONG DeleteValue(HKEY root, const std::wstring& key, const std::wstring& name, bool* keyFailed = nullptr);
LONG CreateKey(HKEY root, const std::wstring& key);
// An empty key only.
LONG DeleteKey(HKEY root, const std::wstring& key);
// The key with everything below it; ERROR_SUCCESS also when it is not there.
LONG DeleteTree(HKEY root, const std::wstring& key);

// ---- Where the changes of an operation go ----
// The registry itself, or a picture of it. Keys are paths below
// HKEY_CURRENT_USER; names and paths ignore case.
class RegistryTarget {
public:
    virtual ~RegistryTarget() = default;
    virtual bool KeyExists(const std::wstring& key) = 0;
    // The key exists and holds neither values nor subkeys.
    virtual bool KeyIsEmpty(const std::wstring& key) = 0;
    // What the key holds; false when it does not exist (`contents` then
    // holds nothing, or what was read before a listing failed).
    virtual bool ReadKey(const std::wstring& key, KeyContents& contents) = 0;
    // False when the key or the value does not exist (or cannot be read).
    bool Read(const std::wstring& key, const std::wstring& name, RegValue& value) {
        return ReadValue(key, name, value) == ERROR_SUCCESS;
    }
    // As reg::ReadValue: the code, and whether the key itself did not open.
    virtual LONG ReadValue(const std::wstring& key, const std::wstring& name, RegValue& value,
                           bool* keyFailed = nullptr) = 0;
    // Creates the key (and its parents) when missing.
    virtual LONG Write(const std::wstring& key, const std::wstring& name, const RegValue& value,
                       bool* keyFailed = nullptr) = 0;
    // ERROR_FILE_NOT_FOUND when the key or value is not there.
    virtual LONG DeleteValue(const std::wstring& key, const std::wstring& name, bool* keyFailed = nullptr) = 0;
    // An empty key only.
    virtual LONG DeleteKey(const std::wstring& key) = 0;
    // The key with everything below it; no error when it is not there.
    virtual void DeleteTree(const std::wstring& key) = 0;
};

// The current user's registry.
RegistryTarget& LiveRegistry();

}  // namespace reg
