/*
 * Gives the same fixed answer for every version: names are not looked up, texts are empty, numbers
 * are zero, and a script passes through ApplyVersionRewrites unchanged.
 */
#include "environment/DelphiVersionUnit.h"
// Placeholder: implemented with the version table.
std::wstring DelphiVersion::GetVerName(Enum_VersionName) { return {}; }
// This "0.0" and the "0" below equal what the version table holds for null_, the value
// GetVersionNameEnum returns here.
std::wstring DelphiVersion::GetRADStudioNum(Enum_VersionName) { return L"0.0"; }
std::wstring DelphiVersion::GetBDSExeNum(Enum_VersionName) { return L"0"; }
Enum_VersionName DelphiVersion::GetVersionNameEnum(const std::wstring&) { return null_; }
void DelphiVersion::RunBds(const std::wstring&) {}
std::wstring DelphiVersion::PackageSuffix(const std::wstring&) { return {}; }
std::wstring DelphiVersion::RegistryBaseKey(const std::wstring&) { return {}; }
bool DelphiVersion::HasPlatformLevel(const std::wstring&) { return false; }
int DelphiVersion::BdsNumber(const std::wstring&) { return 0; }
std::wstring DelphiVersion::ScriptRegistryRoot(const std::wstring&) { return {}; }
std::wstring DelphiVersion::ApplyVersionRewrites(const std::wstring&, const std::wstring& s) { return s; }
