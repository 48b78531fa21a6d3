#include "environment/DelphiVersion.h"

#include <windows.h>
#include <shellapi.h>

#include "toolkit/Exceptions.h"
#include "toolkit/SystemDlls.h"
#include "toolkit/Text.h"

namespace {

struct VersionRow {
    const wchar_t* name;
    const wchar_t* radStudio;  // the version part of the IDE's registry key
    const wchar_t* bdsExe;     // the package suffix number
};

// Indexed by Enum_VersionName.
constexpr VersionRow kVersions[] = {
    {L"", L"0.0", L"0"},       {L"d7", L"7.0", L"7"},     {L"d2007", L"5.0", L"11"},
    {L"d2010", L"7.0", L"14"}, {L"xe", L"8.0", L"15"},    {L"xe2", L"9.0", L"16"},
    {L"xe3", L"10.0", L"17"},  {L"xe4", L"11.0", L"18"},  {L"xe5", L"12.0", L"19"},
};
constexpr int kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);
static_assert(kVersionCount == Ver_XE5 + 1);

// The platform folder level appears from this package suffix number on.
constexpr int kFirstPlatformLevelNumber = 16;

}  // namespace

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
    if (!tk::FileExists(FileName)) return;
    try {
        tk::sys::ShellExecuteW(nullptr, L"open", FileName.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    } catch (const tk::Exception&) {
        // A shell that cannot be loaded starts nothing, as a missing file does.
    }
}

int DelphiVersion::BdsNumber(const std::wstring& version) {
    return std::stoi(GetBDSExeNum(GetVersionNameEnum(version)));
}

std::wstring DelphiVersion::PackageSuffix(const std::wstring& version) {
    return (version == L"d7" ? L"D" : L"RS") + GetBDSExeNum(GetVersionNameEnum(version));
}

std::wstring DelphiVersion::RegistryBaseKey(const std::wstring& version) {
    std::wstring num = GetRADStudioNum(GetVersionNameEnum(version));
    if (version == L"d7") return L"SOFTWARE\\Borland\\Delphi\\" + num;
    if (version == L"d2007") return L"SOFTWARE\\Borland\\BDS\\" + num;
    if (version == L"d2010") return L"SOFTWARE\\CodeGear\\BDS\\" + num;
    return L"Software\\Embarcadero\\BDS\\" + num;
}

bool DelphiVersion::HasPlatformLevel(const std::wstring& version) {
    return BdsNumber(version) >= kFirstPlatformLevelNumber;
}

std::wstring DelphiVersion::ScriptRegistryRoot(const std::wstring& version) {
    if (version == L"d7") return L"HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\";
    if (version == L"d2007") return L"HKEY_CURRENT_USER\\Software\\Borland\\BDS\\";
    if (version == L"d2010") return L"HKEY_CURRENT_USER\\Software\\CodeGear\\BDS\\";
    return L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\";
}

std::wstring DelphiVersion::ApplyVersionRewrites(const std::wstring& version, const std::wstring& script) {
    std::wstring s = script;
    if (version == L"d7") s = tk::ReplaceAll(s, L"\\DCU", L"\\DCP");
    if (!HasPlatformLevel(version)) s = tk::ReplaceAll(s, L"\\" + PlatformName, L"");
    return s;
}
