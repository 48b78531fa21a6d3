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

enum Enum_VersionName {
    null_,
    Ver_D7,
    Ver_D2007,
    Ver_D2010,
    Ver_XE,
    Ver_XE2,
    Ver_XE3,
    Ver_XE4,
    Ver_XE5,
    Ver_XE6,
    Ver_XE7,
    Ver_XE8,
    Ver_D10,
    Ver_D10_1,
    Ver_D10_2,
    Ver_D10_3,
    Ver_D10_4,
    Ver_D11,
    Ver_D12,
    Ver_D13,
};

class DelphiVersion {
public:
    DelphiVersion() = delete;
    static std::wstring GetVerName(Enum_VersionName VersionEnum);
    static std::wstring GetRADStudioNum(Enum_VersionName VersionEnum);
    static std::wstring GetBDSExeNum(Enum_VersionName VersionEnum);
    // Exact comparison with the (lower-case) table names; null_ when none.
    static Enum_VersionName GetVersionNameEnum(const std::wstring& VersionName);
    // Opens the executable maximised through the shell, when it exists.
    static void RunBds(const std::wstring& FileName);

    // Per-version rules, from a version name as the version list shows it.
    // Every version in table order (the order the version list shows).
    static std::vector<std::wstring> VersionNames();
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
