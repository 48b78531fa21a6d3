#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "environment/SuiteRegistration.h"
#include "fixtures/lib/Fixtures.h"
#include "regeditex/RegeditExCore.h"
#include "files/Folders.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Given = SuiteRegistration::Given;
// Has no trailing backslash; some tests pass the folder with one, to check that both spellings
// count as the same suite.
const std::wstring kSuite = L"C:\\kt\\Suite";

std::wstring Base(const std::wstring& v) { return DelphiVersion::RegistryBaseKey(v); }
std::wstring Env(const std::wstring& v) { return Base(v) + L"\\Environment Variables"; }
std::wstring Lib(const std::wstring& v) {
    return Base(v) + (DelphiVersion::HasPlatformLevel(v) ? L"\\Library\\Win32" : L"\\Library");
}
// The 64-bit IDE's package folder of a version, with a trailing backslash.
std::wstring CopyFolder(const std::wstring& v) {
    return IdePlatforms::StudioFolder(IdePlatforms::PublicDocumentsFolder(), v) + L"\\" + Ide64PackageFolder + L"\\";
}
std::wstring Hkcu(const std::wstring& key) { return L"HKEY_CURRENT_USER\\" + key; }

void PutText(const std::wstring& key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
    ASSERT_TRUE(fx::PutRegText(key, name, text, type)) << base::FromWide(key, CP_UTF8);
}

// A value's type and text; "<missing>" when it or its key is not there.
std::wstring Value(const std::wstring& key, const std::wstring& name) {
    base::UniqueKey k;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return L"<missing>";
    wchar_t buf[4096] = {};
    DWORD size = sizeof buf - 2, type = 0;
    if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, (BYTE*)buf, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return std::to_wstring(type) + L":" + buf;
}

bool KeyExists(const std::wstring& key) {
    base::UniqueKey k;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
}

// Every key and value below a key, with types and data, as an export shows them.
using Export = fx::RegistryExport;
Export Take(const std::wstring& path) { return fx::ExportKey(path); }
std::string Describe(const Export& a, const Export& b) { return base::FromWide(fx::RegistryChanges(a, b), CP_UTF8); }

// ---- The real install and uninstall scripts, filled as the program fills them

std::string Template(const wchar_t* name) { return fx::ProgramTemplate(name); }

class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        dir = std::wstring(tmp) + L"kst_suitereg_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        wchar_t self[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        ASSERT_TRUE(::CopyFileW((base::FolderOf(std::wstring(self, n)) + L"RegeditEx.exe").c_str(),
                                (dir + L"RegeditEx.exe").c_str(), FALSE));
    }
    void TearDown() override {
        std::wstring d = dir;
        Folders::NoBackSlash(d);
        Folders::DeletePath(d);
    }

    void RunTemplate(const wchar_t* resource, const std::wstring& v, const std::wstring& suite) {
        std::wstring text = base::ToWide(Template(resource), 936);
        ASSERT_FALSE(text.empty()) << "no template " << base::FromWide(resource, CP_UTF8);
        const VersionId e = DelphiVersion::GetVersionNameEnum(v);
        text = base::ReplaceAll(text, L"%1", DelphiVersion::PackageSuffix(v));
        text = base::ReplaceAll(text, L"%2", DelphiVersion::RegistryKeyNumber(e));
        text = base::ReplaceAll(text, L"%3", suite);
        text = base::ReplaceAll(text, L"%4", L"Win32");
        text = base::ReplaceAll(text, L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\",
                              DelphiVersion::ScriptRegistryRoot(v));
        text = DelphiVersion::ApplyVersionRewrites(v, text);
        base::WriteFileBytes(dir + L"job.bat", base::FromWide(text, 936));
        fx::RunResult r = fx::Run(L"cmd.exe /c job.bat", 180000, dir);
        ASSERT_FALSE(r.timedOut);
        for (const auto& line : r.lines)
            EXPECT_EQ(base::LowerAscii(line).find(L"error"), std::wstring::npos) << base::FromWide(line, CP_UTF8);
    }

    void Install(const std::wstring& v, const std::wstring& suite = kSuite) {
        std::wstring error;
        ASSERT_TRUE(SuiteRegistration::Record(v, error)) << base::FromWide(error, CP_UTF8);
        ASSERT_NO_FATAL_FAILURE(RunTemplate(L"rc_Install", v, suite));
        ASSERT_TRUE(SuiteRegistration::AfterInstall(v, suite, false, error)) << base::FromWide(error, CP_UTF8);
    }
    Given Uninstall(const std::wstring& v, const std::wstring& suite = kSuite) {
        RunTemplate(L"rc_UnInstall", v, suite);
        Given given = Given::NoRecord;
        std::wstring error;
        EXPECT_TRUE(SuiteRegistration::AfterUninstall(v, suite, given, error)) << base::FromWide(error, CP_UTF8);
        return given;
    }

    std::wstring dir;
};

struct IdeCase {
    const wchar_t* version;
    bool userSettings;  // false: the IDE's key holds its "App" value and nothing else
    // Null means that the user has no OrnDEV of their own, so the uninstall must leave none
    // behind.
    const wchar_t* userOrnDev;
};
void PrintTo(const IdeCase& c, std::ostream* os) {
    *os << base::FromWide(c.version, CP_UTF8) << (c.userSettings ? " with settings" : " bare")
        << (c.userOrnDev ? " and an OrnDEV of its own" : "");
}

class RoundTrip : public Scripts, public ::testing::WithParamInterface<IdeCase> {};

TEST_P(RoundTrip, InstallThenUninstallGivesBackTheKeysExactly) {
    const std::wstring v = GetParam().version;
    PutText(Base(v), L"App", L"C:\\kt\\ide\\bin\\bds.exe");
    if (GetParam().userSettings) {
        PutText(Base(v) + L"\\Known Packages", L"C:\\kt\\mine\\Mine.bpl", L"My components");
        PutText(Env(v), L"Path", L"C:\\kt\\tools", REG_EXPAND_SZ);
        PutText(Lib(v), L"Search Path", L"$(BDSLIB)\\release");
        PutText(Lib(v), L"Browsing Path", L"$(BDS)\\source");
    }
    if (GetParam().userOrnDev) PutText(Env(v), L"OrnDEV", GetParam().userOrnDev, REG_EXPAND_SZ);
    const Export before = Take(Base(v));

    ASSERT_NO_FATAL_FAILURE(Install(v));
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:" + kSuite);
    EXPECT_EQ(fx::ReadRegStrings(fx::Hive::CurrentUser, Base(v) + L"\\Known Packages").size(),
              111u + (GetParam().userSettings ? 1 : 0));

    EXPECT_EQ(Uninstall(v), Given::Back);
    const Export after = Take(Base(v));
    EXPECT_EQ(after, before) << Describe(before, after);
    EXPECT_FALSE(KeyExists(InstallNote::Key(v)));
}

INSTANTIATE_TEST_SUITE_P(Ides, RoundTrip,
                         ::testing::Values(IdeCase{L"d7", false, nullptr},
                                           IdeCase{L"xe", false, nullptr},
                                           IdeCase{L"xe2", true, L"C:\\Old Suite"}));

// The script's own OrnDEV, Path and list lines, for the tests that need
// only those.
void ScriptInstall(const std::wstring& v, const std::wstring& suite) {
    EXPECT_EQ(regeditex::AddValue(Hkcu(Env(v)), L"OrnDEV", suite).exitCode, 0);
    EXPECT_EQ(regeditex::AddValue(Hkcu(Env(v)), L"Path", suite + L"\\BPL").exitCode, 0);
}
// Deletes OrnDEV whatever folder it names, but takes just this suite's item out of Path. Bringing
// back an older OrnDEV is left to AfterUninstall.
void ScriptUninstall(const std::wstring& v, const std::wstring& suite) {
    EXPECT_EQ(regeditex::DeleteValue(Hkcu(Env(v)), L"OrnDEV").exitCode, 0);
    EXPECT_EQ(regeditex::RemoveValueItem(Hkcu(Env(v)), L"Path", suite + L"\\BPL").exitCode, 0);
}

// On the second round OrnDEV already holds the suite's folder. A fresh note would take that for
// the user's value and lose C:\Theirs, so Record has to keep the one from the first round.
TEST(SuiteRegistration, ASecondInstallKeepsTheFirstNote) {
    const std::wstring v = L"xe3";
    PutText(Env(v), L"OrnDEV", L"C:\\Theirs");
    std::wstring error;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SuiteRegistration::Record(v, error));
        ScriptInstall(v, kSuite);
        ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite + L"\\", false, error));
        EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:" + kSuite);
    }
    // Run twice like the install; the second run finds OrnDEV already deleted and must still exit
    // with 0.
    ScriptUninstall(v, kSuite);
    ScriptUninstall(v, kSuite);
    Given given;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
    EXPECT_EQ(given, Given::Back);
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:C:\\Theirs");
    // Path did not exist at the first Record, so an empty value left by the removal would also be
    // wrong.
    EXPECT_EQ(Value(Env(v), L"Path"), L"<missing>");
}

// The first note says that OrnDEV and Path were absent. If the second Record kept it, the
// uninstall would not bring back the values the user has set since.
TEST(SuiteRegistration, AStaleNoteIsReplaced) {
    // A note whose install is gone (OrnDEV no longer the suite's).
    const std::wstring v = L"xe4";
    std::wstring error;
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
    PutText(Env(v), L"OrnDEV", L"C:\\Changed By The User");
    PutText(Env(v), L"Path", L"C:\\x");

    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ScriptInstall(v, kSuite);
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
    ScriptUninstall(v, kSuite);
    Given given;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:C:\\Changed By The User");
    EXPECT_EQ(Value(Env(v), L"Path"), L"1:C:\\x");
}

// The note says Path was absent, yet it may not simply be deleted at the end: once the suite's
// item is out, C:\mine is left in it and has to stay. OrnDEV holds nothing of the user's and goes.
TEST(SuiteRegistration, WhatTheUserAddedSinceStays) {
    const std::wstring v = L"xe5";
    PutText(Base(v), L"App", L"bds.exe");
    std::wstring error;
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ScriptInstall(v, kSuite);
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
    EXPECT_EQ(regeditex::AddValue(Hkcu(Env(v)), L"Path", L"C:\\mine").exitCode, 0);
    ScriptUninstall(v, kSuite);
    Given given;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
    EXPECT_EQ(given, Given::Back);
    EXPECT_EQ(Value(Env(v), L"Path"), L"1:C:\\mine");
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"<missing>");
}

TEST(SuiteRegistration, AnUninstallOfAnotherFolderLeavesThatInstallWhole) {
    const std::wstring v = L"d2007";
    PutText(Env(v), L"OrnDEV", L"C:\\Theirs");
    std::wstring error;
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ScriptInstall(v, kSuite);
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));

    ScriptUninstall(v, L"D:\\Elsewhere");
    Given given;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, L"D:\\Elsewhere\\", given, error));
    EXPECT_EQ(given, Given::OtherSuite);
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:" + kSuite);
    EXPECT_TRUE(KeyExists(InstallNote::Key(v)));

    // The right folder later gives everything back.
    ScriptUninstall(v, kSuite);
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
    EXPECT_EQ(given, Given::Back);
    EXPECT_EQ(Value(Env(v), L"OrnDEV"), L"1:C:\\Theirs");
}

TEST(SuiteRegistration, WithoutANoteNothingChanges) {
    const std::wstring v = L"d7";
    PutText(Env(v), L"Path", L"");
    const Export before = Take(Base(v));
    // Starts as Back so that NoRecord must have been set by the call. A missing note is an outcome
    // of its own, not an error: the function still returns true.
    Given given = Given::Back;
    std::wstring error;
    ASSERT_TRUE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
    EXPECT_EQ(given, Given::NoRecord);
    EXPECT_EQ(Take(Base(v)), before);
}

// A note of another shape than Record writes, as a hand or another tool
// leaves it: reported, and nothing of it reaches the IDE.
TEST(SuiteRegistration, ANoteOfTheWrongShapeIsReportedAndNotUsed) {
    struct Case {
        const char* what;
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
        const wchar_t* says;
    };
    auto text = [](const std::wstring& t) {
        const BYTE* p = reinterpret_cast<const BYTE*>(t.c_str());
        return std::vector<BYTE>(p, p + (t.size() + 1) * 2);
    };
    const Case cases[] = {
        {"OrnDEV as a DWORD", L"OrnDEV", REG_DWORD, {1, 0, 0, 0}, L"OrnDEV"},
        {"OrnDEV as bytes", L"OrnDEV", REG_BINARY, {0x43, 0, 0x3a, 0}, L"OrnDEV"},
        {"OrnDEV with two texts", L"OrnDEV", REG_SZ, text(std::wstring(L"C:\\a\0C:\\b", 9)), L"OrnDEV"},
        {"Suite as a DWORD", L"Suite", REG_DWORD, {1, 0, 0, 0}, L"Suite"},
        {"absent keys as a text", L"Absent Keys", REG_SZ, text(L"Library"), L"Absent Keys"},
        {"an absent key outside the IDE's", L"Absent Keys", REG_MULTI_SZ, text(L"..\\..\\Run\0"), L"..\\..\\Run"},
        {"an absent value of another key", L"Absent Values", REG_MULTI_SZ, text(L"..\\Run|Evil\0"), L"Run|Evil"},
        {"Win64 as 7", L"Win64", REG_DWORD, {7, 0, 0, 0}, L"Win64"},
        {"Cpp as 2", L"Cpp", REG_DWORD, {2, 0, 0, 0}, L"Cpp"},
        {"packages as a text", L"Known Packages", REG_SZ, text(L"C:\\a.bpl"), L"Known Packages"},
        {"an added item of another key", L"Items", REG_MULTI_SZ, text(L"..\\Run|Evil|C:\\x\0"), L"Run|Evil"},
        {"a copy outside the 64-bit IDE's folder", L"Copies", REG_MULTI_SZ,
         text(L"C:\\windows\\system32\\kernel32.dll|0123456789abcdef-10\0"), L"kernel32.dll"},
        {"a copy below it", L"Copies", REG_MULTI_SZ,
         text(CopyFolder(L"xe6") + L"..\\..\\x.bpl|0123456789abcdef-10\0"), L"x.bpl"},
        {"a copy without its digest", L"Copies", REG_MULTI_SZ, text(CopyFolder(L"xe6") + L"dxCoreRS20.bpl|mine\0"),
         L"dxCoreRS20.bpl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring v = L"xe6";
        PutText(Env(v), L"OrnDEV", L"C:\\Theirs");
        std::wstring error;
        ASSERT_TRUE(SuiteRegistration::Record(v, error));
        ScriptInstall(v, kSuite);
        ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, InstallNote::Key(v).c_str(), c.name, c.type,
                                    c.data.data(), (DWORD)c.data.size()),
                  ERROR_SUCCESS);
        EXPECT_EQ(SuiteRegistration::CheckNote(v, error), SuiteRegistration::NoteState::Invalid);
        EXPECT_NE(error.find(c.says), std::wstring::npos) << base::FromWide(error, CP_UTF8);
        EXPECT_EQ(SuiteRegistration::NotedWin64(v), std::nullopt);

        ScriptUninstall(v, kSuite);
        const Export before = Take(Base(v));
        Given given = Given::Back;
        EXPECT_FALSE(SuiteRegistration::AfterUninstall(v, kSuite, given, error));
        EXPECT_NE(error.find(c.says), std::wstring::npos) << base::FromWide(error, CP_UTF8);
        EXPECT_EQ(Take(Base(v)), before) << Describe(before, Take(Base(v)));
        // Gone, so that the next install notes afresh.
        EXPECT_FALSE(KeyExists(InstallNote::Key(v)));
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Base(v).c_str());
    }
}

TEST(SuiteRegistration, TheNoteListsWhatWasInstalledAndAnInstallAgainAddsToIt) {
    const std::wstring v = L"xe8";
    std::wstring error;
    const std::wstring copy = CopyFolder(v) + L"dxCoreRS22.bpl";
    NotedInstall first;
    first.suite = kSuite;
    first.listed = true;
    first.cpp = true;
    first.known = {L"C:\\kt\\Suite\\Library\\RS22\\Win32\\BPL\\dclcxLibraryRS22.bpl"};
    first.items = {{L"C++\\Paths\\Win32", L"IncludePath", L"C:\\kt\\Suite\\Library\\RS22\\Win32\\HPP"}};
    first.copies = {{copy, L"0123456789abcdef-10"}};
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, first, error)) << base::FromWide(error, CP_UTF8);
    // Again with Win64 and another copy digest: the parts and lists add up.
    NotedInstall again = first;
    again.cpp = false;
    again.win64 = true;
    again.known = {L"C:\\kt\\Suite\\Library\\RS22\\Win32\\BPL\\dcldxCoreRS22.bpl"};
    again.copies = {{copy, L"fedcba9876543210-20"}};
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, again, error)) << base::FromWide(error, CP_UTF8);
    const std::optional<NotedInstall> note = SuiteRegistration::ReadNote(v);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->listed && note->win64 && note->cpp && !note->debugDcu);
    EXPECT_EQ(note->known.size(), 2u);
    ASSERT_EQ(note->items.size(), 1u);
    EXPECT_EQ(note->items[0].valueName, L"IncludePath");
    ASSERT_EQ(note->copies.size(), 1u);
    EXPECT_EQ(note->copies[0].digest, L"fedcba9876543210-20");
    InstallNote::Discard(v);
}

TEST(SuiteRegistration, AFileDigestTellsOtherBytes) {
    const std::wstring folder = fx::NewTempFolder(L"dg");
    base::WriteFileBytes(folder + L"a", "ours");
    base::WriteFileBytes(folder + L"b", "ours");
    base::WriteFileBytes(folder + L"c", "ourS");
    EXPECT_EQ(InstallNote::FileDigest(folder + L"a"), InstallNote::FileDigest(folder + L"b"));
    EXPECT_NE(InstallNote::FileDigest(folder + L"a"), InstallNote::FileDigest(folder + L"c"));
    EXPECT_EQ(InstallNote::FileDigest(folder + L"missing"), L"");
    fx::RemoveTree(folder);
}

TEST(SuiteRegistration, AnOrnDevThatIsNoTextIsNotNoted) {
    const std::wstring v = L"xe7";
    const DWORD one = 1;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, Env(v).c_str(), L"OrnDEV", REG_DWORD, &one, 4), ERROR_SUCCESS);
    const Export before = Take(Base(v));
    std::wstring error;
    EXPECT_FALSE(SuiteRegistration::Record(v, error));
    EXPECT_NE(error.find(L"OrnDEV"), std::wstring::npos);
    EXPECT_FALSE(KeyExists(InstallNote::Key(v)));
    EXPECT_EQ(Take(Base(v)), before);
}

TEST(SuiteRegistration, TheNoteSaysWhetherWin64WasRegistered) {
    const std::wstring v = L"xe8";
    std::wstring error;
    EXPECT_EQ(SuiteRegistration::NotedWin64(v), std::nullopt);
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, true, error));
    EXPECT_EQ(SuiteRegistration::NotedWin64(v), std::optional<bool>(true));
    // An install again without Win64 leaves the Win64 folders registered.
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
    EXPECT_EQ(SuiteRegistration::NotedWin64(v), std::optional<bool>(true));
    InstallNote::Discard(v);
    ASSERT_TRUE(SuiteRegistration::Record(v, error));
    ASSERT_TRUE(SuiteRegistration::AfterInstall(v, kSuite, false, error));
    EXPECT_EQ(SuiteRegistration::NotedWin64(v), std::optional<bool>(false));
}

// The lists are compared in order. Library is named without a platform below it, so a backup of
// that key takes in the platform keys as well.
TEST(SuiteRegistration, TheKeysABackupCovers) {
    EXPECT_EQ(SuiteRegistration::TouchedKeys(L"xe2"),
              (std::vector<std::wstring>{L"Software\\Embarcadero\\BDS\\9.0\\Known Packages",
                                         L"Software\\Embarcadero\\BDS\\9.0\\Environment Variables",
                                         L"Software\\Embarcadero\\BDS\\9.0\\Library"}));
    EXPECT_EQ(SuiteRegistration::TouchedKeys(L"d7")[2], L"SOFTWARE\\Borland\\Delphi\\7.0\\Library");
    // The C++ paths where the release's scripts build the C++ files, and the
    // 64-bit IDE's list where a version can have one.
    EXPECT_EQ(SuiteRegistration::TouchedKeys(L"d11").back(), L"Software\\Embarcadero\\BDS\\22.0\\C++\\Paths");
    EXPECT_EQ(SuiteRegistration::TouchedKeys(L"d13"),
              (std::vector<std::wstring>{L"Software\\Embarcadero\\BDS\\37.0\\Known Packages",
                                         L"Software\\Embarcadero\\BDS\\37.0\\Environment Variables",
                                         L"Software\\Embarcadero\\BDS\\37.0\\Library",
                                         L"Software\\Embarcadero\\BDS\\37.0\\C++\\Paths",
                                         L"Software\\Embarcadero\\BDS\\37.0\\Known Packages x64"}));
    // The note comes back with the keys.
    EXPECT_EQ(SuiteRegistration::BackedUpKeys(L"xe2").back(), L"Software\\Kestrune\\Installed\\xe2");
}

}  // namespace
