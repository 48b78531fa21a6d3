#pragma once
// Single string values and value names in the registry. Every call opens
// its keys with full access, in the registry view of a 32-bit program.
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
    static bool SetRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey,
                          const std::wstring& Value);
    static bool DelRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey);
    static bool GetRegValueNames(HkeyEnum Hkey, const std::wstring& SubKey, std::vector<std::wstring>& stResult);
};
