#pragma once
// Single string values and value names in the registry, and the one read of
// a whole value that every reader shares (QueryValue). Every call by key path
// opens its keys with full access, in the registry view of a 32-bit program, and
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

    // One value of any type, read whole: asks for the size, then reads, and
    // asks again while the value grew in between (ERROR_MORE_DATA). `data`
    // holds exactly the stored bytes. The registry's code otherwise, with
    // `type` and `data` then undefined. Needs only advapi32: the registry
    // edit tool links it too.
    static LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data);
};
