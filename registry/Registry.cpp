#include "registry/Registry.h"

#include <algorithm>
#include <cstring>

#include "base/UniqueHandle.h"

namespace reg {

// ---- Values -----------------------------------------------------------------

RegValue TextValue(const std::wstring& text, DWORD type) {
    RegValue v{type, {}};
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    v.data.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
    return v;
}

RegValue NumberValue(DWORD number) {
    RegValue v{REG_DWORD, std::vector<BYTE>(sizeof number)};
    std::memcpy(v.data.data(), &number, sizeof number);
    return v;
}

bool IsText(const RegValue& v) { return v.type == REG_SZ || v.type == REG_EXPAND_SZ; }

namespace {

// The characters of the data; an odd last byte is no character.
std::wstring_view Chars(const RegValue& v) {
    if (v.data.size() < sizeof(wchar_t)) return {};
    return {reinterpret_cast<const wchar_t*>(v.data.data()), v.data.size() / sizeof(wchar_t)};
}

}  // namespace

std::wstring TextOf(const RegValue& v) {
    if (!IsText(v)) return {};
    const std::wstring_view all = Chars(v);
    return std::wstring(all.substr(0, all.find(L'\0')));
}

bool HoldsNulInside(const RegValue& v) {
    const std::wstring_view all = Chars(v);
    const size_t nul = all.find(L'\0');
    return nul != std::wstring_view::npos && all.find_first_not_of(L'\0', nul) != std::wstring_view::npos;
}

bool IsExactText(const RegValue& v) {
    if (v.data.size() < 2 || v.data.size() % 2) return false;
    const std::wstring_view all = Chars(v);
    return all.find(L'\0') == all.size() - 1;
}

bool NumberOf(const RegValue& v, DWORD& number) {
    if (v.type != REG_DWORD || v.data.size() != sizeof number) return false;
    std::memcpy(&number, v.data.data(), sizeof number);
    return true;
}

// ---- Key paths --------------------------------------------------------------

std::wstring UpperName(const std::wstring& s) {
    if (s.empty()) return s;
    // Through kernel32: user32 alone would cost every call of the registry
    // edit tool a connection to the window system.
    std::wstring upper(s.size(), L'\0');
    if (!::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s.data(), (int)s.size(), upper.data(), (int)upper.size()))
        return s;
    return upper;
}

std::wstring TrimKey(std::wstring_view key) {
    const size_t first = key.find_first_not_of(L'\\');
    if (first == std::wstring_view::npos) return {};
    return std::wstring(key.substr(first, key.find_last_not_of(L'\\') - first + 1));
}

bool IsWithin(const std::wstring& key, const std::wstring& scope) {
    const std::wstring k = UpperName(TrimKey(key)), s = UpperName(TrimKey(scope));
    return k == s || (k.size() > s.size() && k.compare(0, s.size(), s) == 0 && k[s.size()] == L'\\');
}

std::wstring ParentKey(const std::wstring& key) {
    const size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

std::wstring LastName(const std::wstring& key) {
    const size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? key : key.substr(slash + 1);
}

// ---- Keys -------------------------------------------------------------------

namespace {

LONG Open(HKEY root, const std::wstring& key, REGSAM access, base::UniqueKey& k) {
    LONG rc = ::RegOpenKeyExW(root, key.c_str(), 0, access, k.put());
    if (rc != ERROR_SUCCESS) k.release();
    return rc;
}

LONG Query(HKEY key, const wchar_t* name, RegValue& value) {
    for (;;) {
        DWORD size = 0;
        LONG rc = ::RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return rc;
        value.data.resize(size);
        rc = ::RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
        if (rc == ERROR_MORE_DATA) continue;  // it grew in between
        if (rc != ERROR_SUCCESS) return rc;
        value.data.resize(size);
        return ERROR_SUCCESS;
    }
}

void Note(bool* flag, bool value) {
    if (flag) *flag = value;
}

}  // namespace

bool ReadKey(HKEY root, const std::wstring& path, KeyContents& contents, REGSAM access) {
    contents = {};
    base::UniqueKey key;
    if (Open(root, path, access, key) != ERROR_SUCCESS) return false;
    DWORD maxName = 0, maxData = 0, maxSub = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, &maxSub, nullptr, nullptr, &maxName,
                           &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    std::wstring name;
    std::vector<BYTE> data;
    for (DWORD i = 0;;) {
        name.assign(maxName + 1, L'\0');
        data.assign(maxData + sizeof(wchar_t), 0);
        DWORD nameSize = (DWORD)name.size(), dataSize = (DWORD)data.size(), type = 0;
        LONG rc = ::RegEnumValueW(key.get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // it grew since the key was asked: ask again, larger
            maxName = std::max<DWORD>(maxName * 2, nameSize) + 64;
            maxData = std::max<DWORD>(maxData * 2, dataSize) + 1024;
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        name.resize(nameSize);
        data.resize(dataSize);
        contents.values.emplace_back(name, RegValue{type, data});
        ++i;
    }
    for (DWORD i = 0;;) {
        name.assign(std::max<DWORD>(maxSub, 255) + 1, L'\0');
        DWORD size = (DWORD)name.size();
        LONG rc = ::RegEnumKeyExW(key.get(), i, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {
            maxSub = (DWORD)name.size() * 2;
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        name.resize(size);
        contents.subkeys.push_back(name);
        ++i;
    }
    return true;
}

bool KeyExists(HKEY root, const std::wstring& key, REGSAM access) {
    base::UniqueKey k;
    return Open(root, key, access, k) == ERROR_SUCCESS;
}

bool KeyIsEmpty(HKEY root, const std::wstring& key) {
    base::UniqueKey k;
    if (Open(root, key, KEY_READ, k) != ERROR_SUCCESS) return false;
    DWORD subKeys = 1, values = 1;
    if (::RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subKeys == 0 && values == 0;
}

LONG ReadValue(HKEY root, const std::wstring& key, const std::wstring& name, RegValue& value, REGSAM access,
               bool* keyFailed) {
    base::UniqueKey k;
    LONG rc = Open(root, key, access, k);
    Note(keyFailed, rc != ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) return rc;
    return Query(k.get(), name.c_str(), value);
}

LONG WriteValue(HKEY root, const std::wstring& key, const std::wstring& name, const RegValue& value,
                bool* keyFailed) {
    base::UniqueKey k;
    LONG rc = ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(), nullptr);
    Note(keyFailed, rc != ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) return rc;
    return ::RegSetValueExW(k.get(), name.empty() ? nullptr : name.c_str(), 0, value.type,
                            value.data.empty() ? nullptr : value.data.data(), (DWORD)value.data.size());
}

LONG DeleteValue(HKEY root, const std::wstring& key, const std::wstring& name, bool* keyFailed) {
    base::UniqueKey k;
    LONG rc = Open(root, key, KEY_SET_VALUE, k);
    Note(keyFailed, rc != ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) return rc;
    return ::RegDeleteValueW(k.get(), name.c_str());
}

LONG CreateKey(HKEY root, const std::wstring& key) {
    base::UniqueKey k;
    return ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(), nullptr);
}

LONG DeleteKey(HKEY root, const std::wstring& key) { return ::RegDeleteKeyW(root, key.c_str()); }

LONG DeleteTree(HKEY root, const std::wstring& key) {
    LONG rc = ::RegDeleteTreeW(root, key.c_str());
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) rc = ::RegDeleteKeyW(root, key.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// ---- The live target ----------------------------------------------------------

namespace {

class Live : public RegistryTarget {
public:
    bool KeyExists(const std::wstring& key) override { return reg::KeyExists(HKEY_CURRENT_USER, key); }
    bool KeyIsEmpty(const std::wstring& key) override { return reg::KeyIsEmpty(HKEY_CURRENT_USER, key); }
    bool ReadKey(const std::wstring& key, KeyContents& contents) override {
        return reg::ReadKey(HKEY_CURRENT_USER, key, contents) || reg::KeyExists(HKEY_CURRENT_USER, key);
    }
    LONG ReadValue(const std::wstring& key, const std::wstring& name, RegValue& value, bool* keyFailed) override {
        return reg::ReadValue(HKEY_CURRENT_USER, key, name, value, KEY_QUERY_VALUE, keyFailed);
    }
    LONG Write(const std::wstring& key, const std::wstring& name, const RegValue& value, bool* keyFailed) override {
        return WriteValue(HKEY_CURRENT_USER, key, name, value, keyFailed);
    }
    LONG DeleteValue(const std::wstring& key, const std::wstring& name, bool* keyFailed) override {
        return reg::DeleteValue(HKEY_CURRENT_USER, key, name, keyFailed);
    }
    LONG DeleteKey(const std::wstring& key) override { return reg::DeleteKey(HKEY_CURRENT_USER, key); }
    void DeleteTree(const std::wstring& key) override { reg::DeleteTree(HKEY_CURRENT_USER, key); }
};

}  // namespace

RegistryTarget& LiveRegistry() {
    static Live live;
    return live;
}

}  // namespace reg
