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

// Indexed by VersionId.
// clang-format off
constexpr VersionRow kVersions[] = {
    {L"", L"0.0", L"0", L"", L"0.0"},
#define KESTRUNE_VERSION_ROW(id, name, radStudio, bdsExe, packageVersion, compilerVersion) \
    {name, radStudio, bdsExe, packageVersion, compilerVersion},
    KESTRUNE_DELPHI_VERSIONS(KESTRUNE_VERSION_ROW)
#undef KESTRUNE_VERSION_ROW
};
// clang-format on
constexpr int kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);
static_assert(kVersionCount == VersionTableSize);

// The platform folder level and the 64-bit compiler appear from this
// package suffix number (XE2) on.
constexpr int kFirstPlatformLevelNumber = 16;

}  // namespace

std::wstring DelphiVersion::GetVerName(VersionId VersionEnum) { return kVersions[VersionEnum].name; }

std::wstring DelphiVersion::RegistryKeyNumber(VersionId VersionEnum) { return kVersions[VersionEnum].radStudio; }

std::wstring DelphiVersion::PackageSuffixNumber(VersionId VersionEnum) { return kVersions[VersionEnum].bdsExe; }

VersionId DelphiVersion::GetVersionNameEnum(const std::wstring& VersionName) {
    // Only the table side is lowered: a name must come in lower case.
    for (int i = 0; i < kVersionCount; ++i)
        if (base::LowerAscii(kVersions[i].name) == VersionName) return static_cast<VersionId>(i);
    return NoVersion;
}

void DelphiVersion::RunBds(const std::wstring& FileName) {
    if (!base::FileExists(FileName)) return;
    try {
        base::sys::ShellExecuteW(nullptr, L"open", FileName.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    } catch (const base::Exception&) {
        // A shell that cannot be loaded starts nothing, as a missing file does.
    }
}

int DelphiVersion::BdsNumber(const std::wstring& version) {
    return std::stoi(PackageSuffixNumber(GetVersionNameEnum(version)));
}

std::wstring DelphiVersion::PackageSuffix(const std::wstring& version) {
    return (version == L"d7" ? L"D" : L"RS") + PackageSuffixNumber(GetVersionNameEnum(version));
}

std::wstring DelphiVersion::RegistryBaseKey(const std::wstring& version) {
    std::wstring num = RegistryKeyNumber(GetVersionNameEnum(version));
    if (version == L"d7") return L"SOFTWARE\\Borland\\Delphi\\" + num;
    if (version == L"d2007") return L"SOFTWARE\\Borland\\BDS\\" + num;
    if (version == L"d2010") return L"SOFTWARE\\CodeGear\\BDS\\" + num;
    return L"Software\\Embarcadero\\BDS\\" + num;
}

std::vector<std::wstring> DelphiVersion::VersionNames() {
    std::vector<std::wstring> names;
    // Starts at Ver_D7 to leave out the nameless row 0.
    for (int i = Ver_D7; i < kVersionCount; ++i) names.push_back(kVersions[i].name);
    return names;
}

namespace {

// "D7", "DXE", "D10.1": how the texts for users write a version.
std::wstring ShownName(const std::wstring& version) {
    const std::wstring shown = base::UpperAscii(version);
    return shown[0] == L'D' ? shown : L"D" + shown;
}

// The letters a name begins with: "xe" of "xe8", "d" of "d10.1".
std::wstring Letters(const std::wstring& version) {
    size_t n = 0;
    while (n < version.size() && version[n] >= L'a' && version[n] <= L'z') ++n;
    return version.substr(0, n);
}

}  // namespace

std::wstring DelphiVersion::SupportedVersionsText() {
    // A series: the rows next to each other under one registry root whose
    // names begin with the same letters (XE to XE8, 10 to 13).
    const std::vector<std::wstring> names = VersionNames();
    std::wstring text;
    for (size_t first = 0; first < names.size();) {
        size_t last = first;
        while (last + 1 < names.size() && Letters(names[last + 1]) == Letters(names[first]) &&
               ScriptRegistryRoot(names[last + 1]) == ScriptRegistryRoot(names[first]))
            ++last;
        if (!text.empty()) text += L"、";
        text += ShownName(names[first]);
        if (last > first) text += L" - " + ShownName(names[last]);
        first = last + 1;
    }
    return text;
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
    if (version == L"d7") s = base::ReplaceAll(s, L"\\DCU", L"\\DCP");
    if (!HasPlatformLevel(version)) s = base::ReplaceAll(s, L"\\" + PlatformName, L"");
    return s;
}

std::vector<std::wstring> DelphiVersion::ConditionalSymbols(const std::wstring& version, const std::wstring& platform) {
    const std::wstring compiler = kVersions[GetVersionNameEnum(version)].compilerVersion;
    std::wstring digits;
    for (wchar_t c : compiler)
        if (c != L'.') digits += c;
    const int number = std::stoi(digits);  // 150 .. 370
    const bool win64 = platform == Win64PlatformName;
    std::vector<std::wstring> symbols = {L"VER" + digits, L"MSWINDOWS", win64 ? L"WIN64" : L"WIN32",
                                         win64 ? L"CPUX64" : L"CPUX86", L"CONDITIONALEXPRESSIONS", L"ASSEMBLER",
                                         // The command-line compiler builds the package file itself.
                                         L"IMPLICITBUILDING"};
    if (number >= 200) symbols.push_back(L"UNICODE");                           // Delphi 2009 on
    if (number >= 230) symbols.push_back(L"DCC");                               // XE2 on
    if (number >= 290) symbols.push_back(win64 ? L"CPU64BITS" : L"CPU32BITS");  // XE8 on
    return symbols;
}
