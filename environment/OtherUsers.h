#pragma once
// Whether another user of the machine may still need a file in a folder
// that every user shares (the 64-bit IDE's package folder): a loaded hive
// under HKEY_USERS whose IDE key names a package there, or a user profile
// whose hive is not loaded, of whom nothing can be known.
#include <string>
#include <vector>

struct OtherUsersOfFolder {
    std::vector<std::wstring> naming;   // SIDs whose "Known Packages x64" name a file in the folder
    std::vector<std::wstring> unknown;  // SIDs whose registry cannot be read here
    bool Any() const { return !naming.empty() || !unknown.empty(); }
};

// `ideKey` below each user's root (e.g. "Software\Embarcadero\BDS\23.0"),
// `folder` without a trailing backslash.
OtherUsersOfFolder OtherUsersNaming(const std::wstring& ideKey, const std::wstring& listKey, const std::wstring& folder);

// The current user's SID as text; empty when it cannot be read.
std::wstring CurrentUserSid();
