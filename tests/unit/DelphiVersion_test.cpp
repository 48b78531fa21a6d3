/*
 * Checks the fixed facts kept for each Delphi version, and the start of the IDE, against values
 * written out by hand. One table of expected rows drives most lookups: the enum value gives the
 * name, and the lower-case name is then the key to registry paths, package suffixes and platform
 * rules. The tests after it take what a table of valid names can't show: names that must not
 * match, script text rewritten by version, and a real process. That last test needs sleeper.exe
 * beside the test program and works in the temp folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "environment/DelphiVersion.h"
#include "processes/Processes.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

struct Row {
    VersionId value;
    const wchar_t* name;
    // Number in the registry key. It is not unique: d7 and d2010 both have 7.0 and differ only in
    // the path before it.
    const wchar_t* radStudio;
    // Number that package names carry, kept as text. It has no fixed distance from the registry
    // number: 23.0 goes with 29, but 37.0 with 37.
    const wchar_t* bdsExe;
    // RS and the package number, except for d7, which has D7.
    const wchar_t* suffix;
    // Compared as exact text, so the case of SOFTWARE matters here although Windows ignores it in
    // key names.
    const wchar_t* baseKey;
    bool platformLevel;
    // The parent of the version's key, with the root key spelled out and a backslash at the end,
    // so that a version number can follow directly.
    const wchar_t* scriptRoot;
};

// Rows stand in enum order with the empty entry first, because the test compares each value with
// its index. A new version goes in at its enum position, and the counts of 20 below change with
// it.
const Row kRows[] = {
    {NoVersion, L"", L"0.0", L"0", L"RS0", L"Software\\Embarcadero\\BDS\\0.0", false,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D7, L"d7", L"7.0", L"7", L"D7", L"SOFTWARE\\Borland\\Delphi\\7.0", false,
     L"HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\"},
    {Ver_D2007, L"d2007", L"5.0", L"11", L"RS11", L"SOFTWARE\\Borland\\BDS\\5.0", false,
     L"HKEY_CURRENT_USER\\Software\\Borland\\BDS\\"},
    {Ver_D2010, L"d2010", L"7.0", L"14", L"RS14", L"SOFTWARE\\CodeGear\\BDS\\7.0", false,
     L"HKEY_CURRENT_USER\\Software\\CodeGear\\BDS\\"},
    {Ver_XE, L"xe", L"8.0", L"15", L"RS15", L"Software\\Embarcadero\\BDS\\8.0", false,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE2, L"xe2", L"9.0", L"16", L"RS16", L"Software\\Embarcadero\\BDS\\9.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE3, L"xe3", L"10.0", L"17", L"RS17", L"Software\\Embarcadero\\BDS\\10.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE4, L"xe4", L"11.0", L"18", L"RS18", L"Software\\Embarcadero\\BDS\\11.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE5, L"xe5", L"12.0", L"19", L"RS19", L"Software\\Embarcadero\\BDS\\12.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE6, L"xe6", L"14.0", L"20", L"RS20", L"Software\\Embarcadero\\BDS\\14.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE7, L"xe7", L"15.0", L"21", L"RS21", L"Software\\Embarcadero\\BDS\\15.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_XE8, L"xe8", L"16.0", L"22", L"RS22", L"Software\\Embarcadero\\BDS\\16.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D10, L"d10", L"17.0", L"23", L"RS23", L"Software\\Embarcadero\\BDS\\17.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D10_1, L"d10.1", L"18.0", L"24", L"RS24", L"Software\\Embarcadero\\BDS\\18.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D10_2, L"d10.2", L"19.0", L"25", L"RS25", L"Software\\Embarcadero\\BDS\\19.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D10_3, L"d10.3", L"20.0", L"26", L"RS26", L"Software\\Embarcadero\\BDS\\20.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D10_4, L"d10.4", L"21.0", L"27", L"RS27", L"Software\\Embarcadero\\BDS\\21.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D11, L"d11", L"22.0", L"28", L"RS28", L"Software\\Embarcadero\\BDS\\22.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D12, L"d12", L"23.0", L"29", L"RS29", L"Software\\Embarcadero\\BDS\\23.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
    {Ver_D13, L"d13", L"37.0", L"37", L"RS37", L"Software\\Embarcadero\\BDS\\37.0", true,
     L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\"},
};

TEST(DelphiVersion, TableAndRules) {
    // Stops the test here if the row count is off, since the loop reads exactly 20 rows.
    ASSERT_EQ(std::size(kRows), 20u);
    for (int i = 0; i < 20; ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(base::FromWide(r.name, CP_UTF8));
        EXPECT_EQ((int)r.value, i);
        EXPECT_EQ(DelphiVersion::GetVerName(r.value), r.name);
        EXPECT_EQ(DelphiVersion::RegistryKeyNumber(r.value), r.radStudio);
        EXPECT_EQ(DelphiVersion::PackageSuffixNumber(r.value), r.bdsExe);
        // The way back from the name. For row 0 the empty name must give NoVersion.
        EXPECT_EQ(DelphiVersion::GetVersionNameEnum(r.name), r.value);
        EXPECT_EQ(DelphiVersion::PackageSuffix(r.name), r.suffix);
        EXPECT_EQ(DelphiVersion::RegistryBaseKey(r.name), r.baseKey);
        EXPECT_EQ(DelphiVersion::HasPlatformLevel(r.name), r.platformLevel);
        EXPECT_EQ(DelphiVersion::BdsNumber(r.name), std::stoi(r.bdsExe));
        EXPECT_EQ(DelphiVersion::ScriptRegistryRoot(r.name), r.scriptRoot);
        // The templates serve D7 to XE5; from XE6 on the package version is
        // the suffix number and a zero.
        const bool generated = r.value >= Ver_XE6;
        EXPECT_EQ(DelphiVersion::UsesTemplates(r.name), !generated);
        // For example d12 gives 290 and xe6 gives 200, while d7 to xe5 give an empty string.
        EXPECT_EQ(DelphiVersion::PackageVersion(r.name), generated ? std::wstring(r.bdsExe) + L"0" : L"");
        // The 64-bit compiler and the platform level both begin with xe2, so one column serves
        // both checks.
        EXPECT_EQ(DelphiVersion::HasWin64(r.name), r.platformLevel);
    }
    std::vector<std::wstring> names;
    // Starts at 1: the empty entry is not offered as a version.
    for (int i = 1; i < 20; ++i) names.push_back(kRows[i].name);
    EXPECT_EQ(DelphiVersion::VersionNames(), names);
    EXPECT_EQ((int)VersionTableSize, 20);
}

// Point releases don't appear by themselves: d10.1 to d12 lie inside the last range. A version
// added after d13 changes this text.
TEST(DelphiVersion, WelcomeNamesEachSeriesByItsEnds) {
    EXPECT_EQ(DelphiVersion::SupportedVersionsText(), L"D7、D2007、D2010、DXE - DXE8、D10 - D13");
}

// No trimming, no case folding and no match on a beginning: d10. is not d10, and full-width
// letters are not the ASCII ones.
TEST(DelphiVersion, LookupComparesWholeLowerCaseNames) {
    struct Case {
        const wchar_t* name;
        VersionId expected;
    };
    const Case cases[] = {
        {L"xe", Ver_XE},   {L"xe2", Ver_XE2}, {L"d2010", Ver_D2010}, {L"D7", NoVersion},  {L"XE2", NoVersion},
        {L"Xe3", NoVersion},   {L"xe6", Ver_XE6},   {L" xe2", NoVersion},      {L"xe2 ", NoVersion}, {L"x", NoVersion},
        {L"d20", NoVersion},   {L"d10.3", Ver_D10_3}, {L"D13", NoVersion}, {L"d10.", NoVersion},   {L"", NoVersion},      {L"ｘｅ", NoVersion},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DelphiVersion::GetVersionNameEnum(c.name), c.expected) << base::FromWide(c.name, CP_UTF8);
    // Rules taken from a name outside the table fall back to the empty entry's values.
    EXPECT_EQ(DelphiVersion::RegistryBaseKey(L"XE3"), L"Software\\Embarcadero\\BDS\\0.0");
    // An upper-case D7 doesn't reach the Borland key, and no error tells the caller; names have to
    // be passed in lower case.
    EXPECT_EQ(DelphiVersion::RegistryBaseKey(L"D7"), L"Software\\Embarcadero\\BDS\\0.0");
}

// Before xe2 the platform folder is cut out of paths, and for d7 the DCU folder becomes DCP as
// well: %Ver%\Win32\DCU turns into %Ver%\DCU for xe and %Ver%\DCP for d7. The last script line
// fixes the limits: case counts, the backslash is part of the match, and what follows is not
// looked at, so \DCUX becomes \DCPX.
TEST(DelphiVersion, ScriptRewrites) {
    const std::wstring script =
        L"set LibOutPath=C:\\S\\Library\\%Ver%\\Win32\\DCU\r\n"
        L"set DcpPath=C:\\S\\Library\\%Ver%\\Win32\\DCP\r\n"
        L"keep \\win32 \\dcu Win32 DCU \\DCUX\r\n";
    struct Case {
        const wchar_t* version;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"d7",
         L"set LibOutPath=C:\\S\\Library\\%Ver%\\DCP\r\n"
         L"set DcpPath=C:\\S\\Library\\%Ver%\\DCP\r\n"
         L"keep \\win32 \\dcu Win32 DCU \\DCPX\r\n"},
        {L"d2010",
         L"set LibOutPath=C:\\S\\Library\\%Ver%\\DCU\r\n"
         L"set DcpPath=C:\\S\\Library\\%Ver%\\DCP\r\n"
         L"keep \\win32 \\dcu Win32 DCU \\DCUX\r\n"},
        {L"xe", L"set LibOutPath=C:\\S\\Library\\%Ver%\\DCU\r\n"
                L"set DcpPath=C:\\S\\Library\\%Ver%\\DCP\r\n"
                L"keep \\win32 \\dcu Win32 DCU \\DCUX\r\n"},
        {L"xe2", script},
        {L"xe5", script},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DelphiVersion::ApplyVersionRewrites(c.version, script), c.expected)
            << base::FromWide(c.version, CP_UTF8);
}

TEST(DelphiVersion, RunBdsOpensAnExistingExecutableOnly) {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, tmp);
    // The process id keeps runs at the same time out of each other's folder.
    const std::wstring dir = std::wstring(tmp) + L"kst_runbds_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);

    // RunBds returns nothing, so the time limit is the check: a path that can't be started must
    // come back at once, not wait for anything.
    auto start = std::chrono::steady_clock::now();
    DelphiVersion::RunBds(dir + L"\\missing\\bds.exe");
    DelphiVersion::RunBds(L"");
    DelphiVersion::RunBds(dir);  // a folder is no executable
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    std::wstring self = Processes::GetSelfPath();
    // A name of its own, because the checks and the kill below go by executable name and must not
    // hit another program.
    const std::wstring exe = dir + L"\\kst_fake_bds.exe";
    ASSERT_TRUE(::CopyFileW((self + L"sleeper.exe").c_str(), exe.c_str(), FALSE));
    // A copy still running from before would let the wait below succeed without RunBds having
    // started anything.
    ASSERT_FALSE(Processes::CheckAnyProcess({L"kst_fake_bds.exe"}));
    DelphiVersion::RunBds(exe);
    bool running = false;
    // The new process may take a moment to be listed: up to 250 looks, 20 ms apart, about 5
    // seconds.
    for (int i = 0; i < 250 && !running; ++i) {
        running = Processes::CheckAnyProcess({L"kst_fake_bds.exe"});
        if (!running) ::Sleep(20);
    }
    EXPECT_TRUE(running);
    // Nothing else in the test ends the started program.
    EXPECT_TRUE(Processes::KillProcess(L"kst_fake_bds.exe"));
}

}  // namespace
