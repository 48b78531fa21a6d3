/*
 * Searches the registry for other users whose package list names a file in a given folder. It
 * takes the current user's SID, walks the loaded hives under HKEY_USERS, then adds the machine's
 * profiles that have no loaded hive. Whatever cannot be read lands in `unknown` instead of being
 * dropped, so a caller that tests Any() errs towards keeping the files.
 */
#include "environment/OtherUsers.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>

#include "base/Text.h"
#include "registry/Registry.h"

namespace {

// A user's own SID (S-1-5-21-…), not the system's accounts nor a classes hive.
bool IsUserSid(const std::wstring& sid) { return sid.rfind(L"S-1-5-21-", 0) == 0 && !sid.ends_with(L"_Classes"); }

// The key is read whole (true), is not there (false, `missing`), or cannot
// be read (false).
bool Read(HKEY root, const std::wstring& key, reg::KeyContents& contents, bool& missing, REGSAM view = 0) {
    missing = false;
    if (reg::ReadKey(root, key, contents, KEY_READ | view)) return true;
    reg::RegValue value;
    bool keyFailed = false;
    // File-not-found alone could mean that an existing key has no default value; only together
    // with keyFailed does it mean that the key itself is absent.
    missing = reg::ReadValue(root, key, L"", value, KEY_QUERY_VALUE | view, &keyFailed) == ERROR_FILE_NOT_FOUND &&
              keyFailed;
    return false;
}

}  // namespace

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid;
    // The first call has no buffer and serves to learn the size; if it stays 0, the SID remains
    // empty.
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
    reg::KeyContents users;
    bool missing = false;
    // Without the own SID the current user could not be told from the others, so the whole answer
    // is unknown.
    if (me.empty() || !Read(HKEY_USERS, L"", users, missing)) {
        out.unknown.push_back(L"HKEY_USERS");
        return out;
    }
    std::vector<std::wstring> loaded = users.subkeys;
    std::erase_if(loaded, [&](const std::wstring& sid) { return !IsUserSid(sid) || base::SameIgnoringCase(sid, me); });
    std::wstring prefix = folder;
    while (!prefix.empty() && prefix.back() == L'\\') prefix.pop_back();
    // Exactly one closing backslash: "C:\Bpl\" matches "C:\Bpl\a.bpl" but not "C:\Bpl2\a.bpl".
    prefix += L'\\';
    for (const auto& sid : loaded) {
        reg::KeyContents list;
        if (!Read(HKEY_USERS, sid + L"\\" + ideKey + L"\\" + listKey, list, missing)) {
            // An absent list means this user registered nothing there; only an unreadable one
            // leaves doubt.
            if (!missing) out.unknown.push_back(sid);
            continue;
        }
        if (std::any_of(list.values.begin(), list.values.end(), [&](const auto& v) {
                return v.first.size() > prefix.size() && base::SameIgnoringCase(v.first.substr(0, prefix.size()), prefix);
            }))
            out.naming.push_back(sid);
    }
    // Users known to the machine whose hive is not loaded now (not logged
    // on); the machine's own list, not a 32-bit copy.
    reg::KeyContents profiles;
    if (!Read(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", profiles, missing,
              KEY_WOW64_64KEY) &&
        !missing)
        out.unknown.push_back(L"ProfileList");
    // Hives in `loaded` were judged above, so a profile counts here only if its SID is not among
    // them.
    for (const auto& sid : profiles.subkeys)
        if (IsUserSid(sid) && !base::SameIgnoringCase(sid, me) &&
            std::none_of(loaded.begin(), loaded.end(), [&](const std::wstring& l) { return base::SameIgnoringCase(l, sid); }))
            out.unknown.push_back(sid);
    return out;
}
