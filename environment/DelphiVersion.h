#pragma once
// The supported Delphi versions and the rules derived from them.
#include <string>
#include <vector>

// The command-line compilers in an IDE's bin folder: 32-bit, and 64-bit
// from XE2 on.
inline const std::wstring DccExeName = L"DCC32.exe";
inline const std::wstring Dcc64ExeName = L"dcc64.exe";
// The platform the suite is built for, and the output root below the suite.
inline const std::wstring PlatformName = L"Win32";
inline const std::wstring Win64PlatformName = L"Win64";
inline const std::wstring LibraryDirName = L"Library";

// The supported versions, one row each, oldest first (the order of the
// version list): the enum, the table, discovery and the welcome text follow
// it, so a new IDE version is one row here.
//   ROW(enumerator, name, registry key number, package suffix number,
//       package version ({$LIBSUFFIX AUTO}; empty: the templates list its
//       packages), compiler version ("36.0": the compiler defines VER360))
// The suite's suffix from XE6 on is "RS" and the package version / 10 (d12's
// "RS29" follows the rule; no release seen).
#define KESTRUNE_DELPHI_VERSIONS(ROW)                         \
    ROW(Ver_D7, L"d7", L"7.0", L"7", L"", L"15.0")            \
    ROW(Ver_D2007, L"d2007", L"5.0", L"11", L"", L"18.5")     \
    ROW(Ver_D2010, L"d2010", L"7.0", L"14", L"", L"21.0")     \
    ROW(Ver_XE, L"xe", L"8.0", L"15", L"", L"22.0")           \
    ROW(Ver_XE2, L"xe2", L"9.0", L"16", L"", L"23.0")         \
    ROW(Ver_XE3, L"xe3", L"10.0", L"17", L"", L"24.0")        \
    ROW(Ver_XE4, L"xe4", L"11.0", L"18", L"", L"25.0")        \
    ROW(Ver_XE5, L"xe5", L"12.0", L"19", L"", L"26.0")        \
    ROW(Ver_XE6, L"xe6", L"14.0", L"20", L"200", L"27.0")     \
    ROW(Ver_XE7, L"xe7", L"15.0", L"21", L"210", L"28.0")     \
    ROW(Ver_XE8, L"xe8", L"16.0", L"22", L"220", L"29.0")     \
    ROW(Ver_D10, L"d10", L"17.0", L"23", L"230", L"30.0")     \
    ROW(Ver_D10_1, L"d10.1", L"18.0", L"24", L"240", L"31.0") \
    ROW(Ver_D10_2, L"d10.2", L"19.0", L"25", L"250", L"32.0") \
    ROW(Ver_D10_3, L"d10.3", L"20.0", L"26", L"260", L"33.0") \
    ROW(Ver_D10_4, L"d10.4", L"21.0", L"27", L"270", L"34.0") \
    ROW(Ver_D11, L"d11", L"22.0", L"28", L"280", L"35.0")     \
    ROW(Ver_D12, L"d12", L"23.0", L"29", L"290", L"36.0")     \
    ROW(Ver_D13, L"d13", L"37.0", L"37", L"370", L"37.0")

// NoVersion: no version (the table's nameless first entry), then one per row.
// clang-format off
enum VersionId {
    NoVersion,
#define KESTRUNE_VERSION_ENUMERATOR(id, ...) id,
    KESTRUNE_DELPHI_VERSIONS(KESTRUNE_VERSION_ENUMERATOR)
#undef KESTRUNE_VERSION_ENUMERATOR
    VersionTableSize  // the entries of the table, NoVersion included
};
// clang-format on

class DelphiVersion {
public:
    DelphiVersion() = delete;
    static std::wstring GetVerName(VersionId VersionEnum);
    static std::wstring RegistryKeyNumber(VersionId VersionEnum);
    static std::wstring PackageSuffixNumber(VersionId VersionEnum);
    // Exact comparison with the (lower-case) table names; NoVersion when none.
    static VersionId GetVersionNameEnum(const std::wstring& VersionName);
    // Opens the executable maximised through the shell, when it exists.
    static void RunBds(const std::wstring& FileName);

    // Per-version rules, from a version name as the version list shows it.
    // Every version in table order (the order the version list shows).
    static std::vector<std::wstring> VersionNames();
    // The versions as the welcome text names them, a series of several as
    // its first and last: "D7、D2007、D2010、DXE - DXE8、D10 - D13".
    static std::wstring SupportedVersionsText();
    static std::wstring PackageSuffix(const std::wstring& version);    // "D7", "RS11".."RS37"
    static std::wstring RegistryBaseKey(const std::wstring& version);  // e.g. "SOFTWARE\Borland\Delphi\7.0"
    static bool HasPlatformLevel(const std::wstring& version);         // BDS number >= 16
    static int BdsNumber(const std::wstring& version);
    // The embedded templates list this version's packages (D7 to XE5);
    // the others are built from the suite release's own package files.
    static bool UsesTemplates(const std::wstring& version);
    // A 64-bit compiler exists for the version (XE2 on).
    static bool HasWin64(const std::wstring& version);
    // The value {$LIBSUFFIX AUTO} stands for, e.g. "290"; empty where the
    // templates serve the version.
    static std::wstring PackageVersion(const std::wstring& version);
    // "HKEY_CURRENT_USER\Software\..." root the install scripts address,
    // ending in "\"; the templates carry the Embarcadero one.
    static std::wstring ScriptRegistryRoot(const std::wstring& version);
    // Applies the per-version rewrites to a filled script: "\DCU" to "\DCP"
    // for d7, and the platform level removed below BDS number 16.
    static std::wstring ApplyVersionRewrites(const std::wstring& version, const std::wstring& script);
    // The conditional symbols the version's compiler defines for a platform
    // (PlatformName or Win64PlatformName), upper case: VERnnn from its
    // compiler version, MSWINDOWS, WIN32/WIN64, CPUX86/CPUX64 and the like.
    static std::vector<std::wstring> ConditionalSymbols(const std::wstring& version, const std::wstring& platform);
};
