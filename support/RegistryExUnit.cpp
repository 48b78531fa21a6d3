/*
 * Answers registry calls without touching the registry: a string read succeeds and empties the
 * caller's value, while writing, deleting and listing names report failure, whatever key is named.
 */
#include "support/RegistryExUnit.h"
// Placeholder: implemented with the registry helpers.
HKEY RegistryEx::HkeyEnumToHKEY(HkeyEnum) { return HKEY_CURRENT_USER; }
bool RegistryEx::GetRegStr(HkeyEnum, const std::wstring&, const std::wstring&, std::wstring& v, bool) { v.clear(); return true; }
bool RegistryEx::SetRegStr(HkeyEnum, const std::wstring&, const std::wstring&, const std::wstring&) { return false; }
bool RegistryEx::DelRegStr(HkeyEnum, const std::wstring&, const std::wstring&) { return false; }
bool RegistryEx::GetRegValueNames(HkeyEnum, const std::wstring&, std::vector<std::wstring>&) { return false; }
