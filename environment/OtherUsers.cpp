#include "environment/OtherUsers.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include "base/Text.h"

namespace {

bool Same(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           (a.empty() || ::CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_EQUAL);
}

// The subkeys of an open key; false when they cannot be listed.
bool SubKeys(HKEY key, std::vector<std::wstring>& names) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD size = 256;
        const LONG rc = ::RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS) return false;
        names.push_back(name);
    }
}

// A user's own SID (S-1-5-21-…), not the system's accounts nor a classes hive.
bool IsUserSid(const std::wstring& sid) { return sid.rfind(L"S-1-5-21-", 0) == 0 && !sid.ends_with(L"_Classes"); }

// Outside HKEY_CURRENT_USER and read only: the registry layer serves the
// current user's keys alone.
class Key {
public:
    Key(HKEY root, const std::wstring& path, REGSAM view = 0)
        : rc_(::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key_)) {}
    ~Key() {
        if (rc_ == ERROR_SUCCESS) ::RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    LONG rc() const { return rc_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
    LONG rc_;
};

}  // namespace

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return sid;
}

OtherUsersOfFolder OtherUsersNaming(const std::wstring& ideKey, const std::wstring& listKey, const std::wstring& folder) {
    OtherUsersOfFolder out;
    const std::wstring me = CurrentUserSid();
    std::vector<std::wstring> loaded;
    {
        Key users(HKEY_USERS, L"");
        if (users.rc() != ERROR_SUCCESS || !SubKeys(users.get(), loaded) || me.empty()) {
            out.unknown.push_back(L"HKEY_USERS");
            return out;
        }
    }
    std::erase_if(loaded, [&](const std::wstring& sid) { return !IsUserSid(sid) || Same(sid, me); });
    std::wstring prefix = folder;
    while (!prefix.empty() && prefix.back() == L'\\') prefix.pop_back();
    prefix += L'\\';
    for (const auto& sid : loaded) {
        Key list(HKEY_USERS, sid + L"\\" + ideKey + L"\\" + listKey);
        if (list.rc() == ERROR_FILE_NOT_FOUND) continue;
        if (list.rc() != ERROR_SUCCESS) {
            out.unknown.push_back(sid);
            continue;
        }
        for (DWORD i = 0;; ++i) {
            wchar_t name[1024];
            DWORD size = 1024;
            const LONG rc = ::RegEnumValueW(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) {
                out.unknown.push_back(sid);
                break;
            }
            const std::wstring value(name, size);
            if (value.size() > prefix.size() && Same(value.substr(0, prefix.size()), prefix)) {
                out.naming.push_back(sid);
                break;
            }
        }
    }
    // Users known to the machine whose hive is not loaded now (not logged on).
    std::vector<std::wstring> profiles;
    {
        Key list(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                 KEY_WOW64_64KEY);  // the machine's own list, not a 32-bit copy
        if (list.rc() == ERROR_SUCCESS && !SubKeys(list.get(), profiles)) out.unknown.push_back(L"ProfileList");
    }
    for (const auto& sid : profiles)
        if (IsUserSid(sid) && !Same(sid, me) &&
            std::none_of(loaded.begin(), loaded.end(), [&](const std::wstring& l) { return Same(l, sid); }))
            out.unknown.push_back(sid);
    return out;
}
