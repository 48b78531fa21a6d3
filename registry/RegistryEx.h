#pragma once
// Single string values and value names in the registry. Every call opens
// its keys with full access, in the registry view of a 32-bit program, and
// trims blanks and control characters from the key and value names.
#include <windows.h>

#include <string>
#include <vector>

enum HkeyEnum {
    HKEY_CLASSES_ROOT_,
    HKEY_CURRENT_USER_,
    HKEY_LOCAL_MACHINE_,
    HKEY_USERS_,
    HKEY_CURRENT_CONFIG_,
};

class RegistryEx {
public:
    RegistryEx() = delete;
    static HKEY HkeyEnumToHKEY(HkeyEnum Hkey);
    // Always true; a value of a non-string type throws tk::Exception (the
    // platform's registry read error) and leaves Value as it was.
    static bool GetRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey,
                          std::wstring& Value, bool CreateBool);
    // False when the key (created when missing) does not open; a refused
    // write throws tk::Exception. Value is stored as given, blanks and all.
    static bool SetRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey,
                          const std::wstring& Value);
    // Creates the key when missing; true whenever it opened.
    static bool DelRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey);
    // Replaces stResult by the key's value names; false, and stResult left as
    // it was, when the key does not open or cannot be listed. Never throws.
    static bool GetRegValueNames(HkeyEnum Hkey, const std::wstring& SubKey, std::vector<std::wstring>& stResult);
};
