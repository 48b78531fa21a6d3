/*
 * Answers questions about a Delphi version from one constant table, indexed by the enum. A
 * caller's version name goes through GetVersionNameEnum to a row, and the other methods return a
 * column of that row or derive a suffix, registry key, script rewrite or symbol list from it. A
 * name that matches no row lands on row 0, whose zeros and empty texts keep the number parsing
 * from throwing. A few rules test the name directly for d7, d2007 and d2010. Nothing here changes
 * after start, so calls may come in any order.
 */
#include "environment/DelphiVersion.h"

#include <windows.h>
#include <shellapi.h>

#include "base/Exceptions.h"
#include "base/SystemDlls.h"
#include "base/Text.h"

namespace {

// Rows must stand in enum order, because the enum value is the index; the static_assert below
// compares only the count, so two swapped rows would still compile.
struct VersionRow {
    const wchar_t* name;
    // Not unique: d7 and d2010 both have "7.0", and only the vendor part of the key tells them
    // apart.
    const wchar_t* radStudio;       // the version part of the IDE's registry key
    // Must be a whole number, since BdsNumber parses it for the version comparisons.
    const wchar_t* bdsExe;          // the package suffix number
    const wchar_t* packageVersion;  // {$LIBSUFFIX AUTO}; empty: the templates list its packages
    const wchar_t* compilerVersion; // "36.0": the compiler defines VER360
};

// Indexed by Enum_VersionName. The suite's suffix from XE6 on is "RS" and
// the package version / 10 (d12's "RS29" follows the rule; no release seen).
constexpr VersionRow kVersions[] = {
    {L"", L"0.0", L"0", L"", L"0.0"},
    {L"d7", L"7.0", L"7", L"", L"15.0"},
    {L"d2007", L"5.0", L"11", L"", L"18.5"},
    {L"d2010", L"7.0", L"14", L"", L"21.0"},
    {L"xe", L"8.0", L"15", L"", L"22.0"},
    {L"xe2", L"9.0", L"16", L"", L"23.0"},
    {L"xe3", L"10.0", L"17", L"", L"24.0"},
    {L"xe4", L"11.0", L"18", L"", L"25.0"},
    {L"xe5", L"12.0", L"19", L"", L"26.0"},
    {L"xe6", L"14.0", L"20", L"200", L"27.0"},
    {L"xe7", L"15.0", L"21", L"210", L"28.0"},
    {L"xe8", L"16.0", L"22", L"220", L"29.0"},
    {L"d10", L"17.0", L"23", L"230", L"30.0"},
    {L"d10.1", L"18.0", L"24", L"240", L"31.0"},
    {L"d10.2", L"19.0", L"25", L"250", L"32.0"},
    {L"d10.3", L"20.0", L"26", L"260", L"33.0"},
    {L"d10.4", L"21.0", L"27", L"270", L"34.0"},
    {L"d11", L"22.0", L"28", L"280", L"35.0"},
    {L"d12", L"23.0", L"29", L"290", L"36.0"},
    {L"d13", L"37.0", L"37", L"370", L"37.0"},
};
constexpr int kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);
static_assert(kVersionCount == Ver_D13 + 1);

// The platform folder level and the 64-bit compiler appear from this
// package suffix number (XE2) on.
constexpr int kFirstPlatformLevelNumber = 16;

}  // namespace

// The index is not range-checked here or in the two getters below, so pass only declared enum
// values.
std::wstring DelphiVersion::GetVerName(Enum_VersionName VersionEnum) { return kVersions[VersionEnum].name; }

std::wstring DelphiVersion::GetRADStudioNum(Enum_VersionName VersionEnum) { return kVersions[VersionEnum].radStudio; }

std::wstring DelphiVersion::GetBDSExeNum(Enum_VersionName VersionEnum) { return kVersions[VersionEnum].bdsExe; }

Enum_VersionName DelphiVersion::GetVersionNameEnum(const std::wstring& VersionName) {
    // Only the table side is lowered: a name must come in lower case.
    for (int i = 0; i < kVersionCount; ++i)
        if (tk::LowerAscii(kVersions[i].name) == VersionName) return static_cast<Enum_VersionName>(i);
    return null_;
}

void DelphiVersion::RunBds(const std::wstring& FileName) {
    // A missing file ends quietly; the result of the shell call is not looked at either, so the
    // caller learns nothing about a failed start.
    if (!tk::FileExists(FileName)) return;
    try {
        tk::sys::ShellExecuteW(nullptr, L"open", FileName.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    } catch (const tk::Exception&) {
        // A shell that cannot be loaded starts nothing, as a missing file does.
    }
}

// An unknown name gives 0, which is below every threshold: it has no platform level and no 64-bit
// compiler.
int DelphiVersion::BdsNumber(const std::wstring& version) {
    return std::stoi(GetBDSExeNum(GetVersionNameEnum(version)));
}

std::wstring DelphiVersion::PackageSuffix(const std::wstring& version) {
    // For example d7 gives "D7", d2007 gives "RS11" and d12 gives "RS29".
    return (version == L"d7" ? L"D" : L"RS") + GetBDSExeNum(GetVersionNameEnum(version));
}

std::wstring DelphiVersion::RegistryBaseKey(const std::wstring& version) {
    std::wstring num = GetRADStudioNum(GetVersionNameEnum(version));
    if (version == L"d7") return L"SOFTWARE\\Borland\\Delphi\\" + num;
    if (version == L"d2007") return L"SOFTWARE\\Borland\\BDS\\" + num;
    if (version == L"d2010") return L"SOFTWARE\\CodeGear\\BDS\\" + num;
    // Newer versions and unknown names share this branch; an unknown name yields the key ending in
    // "0.0".
    return L"Software\\Embarcadero\\BDS\\" + num;
}

std::vector<std::wstring> DelphiVersion::VersionNames() {
    std::vector<std::wstring> names;
    // Starts at Ver_D7 to leave out the nameless row 0.
    for (int i = Ver_D7; i < kVersionCount; ++i) names.push_back(kVersions[i].name);
    return names;
}

// Also true for an unknown name, because row 0 has no package version.
bool DelphiVersion::UsesTemplates(const std::wstring& version) { return PackageVersion(version).empty(); }

bool DelphiVersion::HasWin64(const std::wstring& version) { return BdsNumber(version) >= kFirstPlatformLevelNumber; }

std::wstring DelphiVersion::PackageVersion(const std::wstring& version) {
    return kVersions[GetVersionNameEnum(version)].packageVersion;
}

bool DelphiVersion::HasPlatformLevel(const std::wstring& version) {
    return BdsNumber(version) >= kFirstPlatformLevelNumber;
}

// Unlike RegistryBaseKey, this leaves the version number off and starts with the root's name, as
// script text needs it.
std::wstring DelphiVersion::ScriptRegistryRoot(const std::wstring& version) {
    if (version == L"d7") return L"HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\";
    if (version == L"d2007") return L"HKEY_CURRENT_USER\\Software\\Borland\\BDS\\";
    if (version == L"d2010") return L"HKEY_CURRENT_USER\\Software\\CodeGear\\BDS\\";
    return L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\";
}

std::wstring DelphiVersion::ApplyVersionRewrites(const std::wstring& version, const std::wstring& script) {
    std::wstring s = script;
    if (version == L"d7") s = tk::ReplaceAll(s, L"\\DCU", L"\\DCP");
    // With d2007 (number 11, below 16) "\Library\Win32\x" becomes "\Library\x"; from xe2 on the
    // level stays. Only the Win32 level is removed.
    if (!HasPlatformLevel(version)) s = tk::ReplaceAll(s, L"\\" + PlatformName, L"");
    return s;
}

std::vector<std::wstring> DelphiVersion::ConditionalSymbols(const std::wstring& version, const std::wstring& platform) {
    const std::wstring compiler = kVersions[GetVersionNameEnum(version)].compilerVersion;
    std::wstring digits;
    // Dropping the dot gives both the VER digits and a whole number ten times the compiler
    // version: "18.5" becomes "185", so 185 compares correctly with the limits below.
    for (wchar_t c : compiler)
        if (c != L'.') digits += c;
    const int number = std::stoi(digits);  // 150 .. 370
    const bool win64 = platform == Win64PlatformName;
    std::vector<std::wstring> symbols = {L"VER" + digits, L"MSWINDOWS", win64 ? L"WIN64" : L"WIN32",
                                         win64 ? L"CPUX64" : L"CPUX86", L"CONDITIONALEXPRESSIONS", L"ASSEMBLER",
                                         // The command-line compiler builds the package file itself.
                                         L"IMPLICITBUILDING"};
    // The limits build on each other: d2010 (210) gets UNICODE only, xe2 (230) adds DCC, and d12
    // (360) gets all three.
    if (number >= 200) symbols.push_back(L"UNICODE");  // Delphi 2009 on
    if (number >= 230) symbols.push_back(L"DCC");      // XE2 on
    if (number >= 290) symbols.push_back(win64 ? L"CPU64BITS" : L"CPU32BITS");  // XE8 on
    return symbols;
}
