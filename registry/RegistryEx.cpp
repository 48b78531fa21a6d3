/*
 * Reads, writes and deletes single string values and lists value names below one of five
 * predefined roots. Each call that takes a key path trims the names, turns the enum into a root
 * handle, opens the key through one shared helper and holds it only for the length of the call, so
 * nothing is kept between calls. Reading a string goes on to QueryValue, which works on a key its
 * caller has already opened. A key that does not open is reported through the return value or an
 * empty string, while a wrong type or a refused write throws with the full path in the message.
 */
#include "registry/RegistryEx.h"

#include <cstring>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

const wchar_t* RootName(HkeyEnum Hkey) {
    switch (Hkey) {
    case HKEY_CLASSES_ROOT_: return L"HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER_: return L"HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE_: return L"HKEY_LOCAL_MACHINE";
    case HKEY_USERS_: return L"HKEY_USERS";
    case HKEY_CURRENT_CONFIG_: return L"HKEY_CURRENT_CONFIG";
    }
    return L"";
}

// Serves error messages only. Root HKEY_CURRENT_USER_, subkey "Software\X" and value "Path" give
// "HKEY_CURRENT_USER\Software\X\Path"; the default value, having no name, leaves a trailing
// backslash.
std::wstring FullName(HkeyEnum Hkey, const std::wstring& subKey, const std::wstring& valueKey) {
    std::wstring s = RootName(Hkey);
    if (!subKey.empty()) s += L"\\" + subKey;
    return s + L"\\" + valueKey;
}

// Every key is opened with full access, also for reading: a key the user
// may not change does not open. No view flag: a 32-bit program sees the
// 32-bit view.
tk::UniqueKey OpenKey(HkeyEnum Hkey, const std::wstring& subKey, bool create) {
    tk::UniqueKey key;
    HKEY root = RegistryEx::HkeyEnumToHKEY(Hkey);
    // Creating opens a key that already exists with its values untouched, and makes missing parent
    // keys on the way.
    LSTATUS rc = create ? ::RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr)
                        : ::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS, key.put());
    // The error code is dropped here, so callers cannot tell a missing key from a refused one.
    if (rc != ERROR_SUCCESS) key.release();
    return key;
}

}  // namespace

HKEY RegistryEx::HkeyEnumToHKEY(HkeyEnum Hkey) {
    switch (Hkey) {
    case HKEY_CLASSES_ROOT_: return HKEY_CLASSES_ROOT;
    case HKEY_CURRENT_USER_: return HKEY_CURRENT_USER;
    case HKEY_LOCAL_MACHINE_: return HKEY_LOCAL_MACHINE;
    case HKEY_USERS_: return HKEY_USERS;
    case HKEY_CURRENT_CONFIG_: return HKEY_CURRENT_CONFIG;
    }
    // Opening below a null root fails, so a number outside the enum ends up like a key that does
    // not open.
    return nullptr;
}

bool RegistryEx::GetRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey,
                           std::wstring& Value, bool CreateBool) {
    std::wstring subKey = tk::Trim(SubKey), valueKey = tk::Trim(ValueKey);
    tk::UniqueKey key = OpenKey(Hkey, subKey, CreateBool);
    if (!key) {
        Value.clear();
        return true;
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // Emptiness is tested before the type, so a zero-length value reads as an empty string
    // whatever its type.
    if (QueryValue(key.get(), valueKey.c_str(), type, data) != ERROR_SUCCESS || data.empty()) {
        Value.clear();
        return true;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw tk::Exception(L"Invalid data type for '" + valueKey + L"' (" + FullName(Hkey, subKey, valueKey) +
                            L"): a string value was expected.");
    // An odd last byte is no character.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    // Stored strings need not end in a NUL; the wstring adds its own, which bounds the scan below.
    // Six bytes holding "ab" and a NUL make three characters here and "ab" in Value.
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // Up to the first NUL; an expandable value stays unexpanded.
    Value.assign(text.c_str());
    return true;
}

bool RegistryEx::SetRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey,
                           const std::wstring& Value) {
    std::wstring subKey = tk::Trim(SubKey), valueKey = tk::Trim(ValueKey);
    tk::UniqueKey key = OpenKey(Hkey, subKey, true);
    if (!key) return false;
    // The size is in bytes and counts the terminator: "ab" is stored as (2 + 1) * 2 = 6. An
    // expandable value written this way becomes a plain REG_SZ.
    LSTATUS rc = ::RegSetValueExW(key.get(), valueKey.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                                  (DWORD)((Value.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        throw tk::Exception(L"Failed to set data for '" + valueKey + L"' (" + FullName(Hkey, subKey, valueKey) +
                            L"). " + tk::SystemErrorText(rc));
    return true;
}

bool RegistryEx::DelRegStr(HkeyEnum Hkey, const std::wstring& SubKey, const std::wstring& ValueKey) {
    std::wstring subKey = tk::Trim(SubKey), valueKey = tk::Trim(ValueKey);
    tk::UniqueKey key = OpenKey(Hkey, subKey, true);
    if (!key) return false;
    ::RegDeleteValueW(key.get(), valueKey.c_str());
    return true;
}

bool RegistryEx::GetRegValueNames(HkeyEnum Hkey, const std::wstring& SubKey, std::vector<std::wstring>& stResult) {
    try {
        tk::UniqueKey key = OpenKey(Hkey, tk::Trim(SubKey), false);
        if (!key) return false;
        DWORD maxName = 0;
        if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        std::vector<std::wstring> names;
        // The reported maximum leaves out the terminator, which the enumeration needs room for.
        std::wstring buf(maxName + 1, L'\0');
        for (DWORD i = 0;;) {
            // Goes in as the buffer's capacity and comes back as the name's length, so it is set
            // afresh each round.
            DWORD len = (DWORD)buf.size();
            LSTATUS rc = ::RegEnumValueW(key.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc == ERROR_MORE_DATA) {  // a longer name was added meanwhile
                // The index has not moved, so the same name is asked for again; a buffer of 6
                // grows to 268.
                buf.assign(buf.size() * 2 + 256, L'\0');
                continue;
            }
            if (rc != ERROR_SUCCESS) return false;
            names.emplace_back(buf.data(), len);
            ++i;
        }
        stResult = std::move(names);
        return true;
    } catch (...) {
        return false;
    }
}

LSTATUS RegistryEx::QueryValue(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data) {
    for (;;) {
        DWORD size = 0;
        LSTATUS rc = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return rc;
        data.resize(size);
        rc = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        if (rc == ERROR_MORE_DATA) continue;  // it grew in between
        if (rc != ERROR_SUCCESS) return rc;
        // The value may also have shrunk between the two calls: 10 bytes announced and 6 read
        // leave 6.
        data.resize(size);
        return ERROR_SUCCESS;
    }
}
