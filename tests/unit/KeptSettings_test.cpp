// What is remembered under HKEY_CURRENT_USER\Software\Kestrune.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "keptstate/KeptSettings.h"

namespace {

// The path a default KeptSettingsStore uses: what the store writes is read back raw through this
// key, and what is planted here is read by the store. The tests work in the current user's real
// hive, so settings kept under this key do not outlive a run.
const wchar_t kKey[] = L"Software\\Kestrune";

// The result is ignored because the key may not be there yet. RegDeleteTreeW takes the key itself
// as well as its values and subkeys.
void Wipe() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

// Creates the key when Wipe has just removed it, so a test can plant raw values before the store
// has written anything.
base::UniqueKey OpenKey() {
    base::UniqueKey key;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
}

}  // namespace

TEST(KeptSettings, NothingKeptReadsAsDefaults) {
    Wipe();
    KeptSettings s = KeptSettingsStore().Read();
    EXPECT_EQ(s.suiteFolder, L"");
    EXPECT_FALSE(s.stopOnError);
    EXPECT_FALSE(s.deleteBeforeCompile);
    EXPECT_FALSE(s.win64);
    EXPECT_FALSE(s.cppBuilder);
    EXPECT_FALSE(s.debugDcu);
    // No folder has been written since Wipe, and forgetting one that is not there still counts as
    // success.
    EXPECT_TRUE(KeptSettingsStore().ForgetSuiteFolder());
}

// The settings a user leaves: the folder and the first two options.
KeptSettings Kept(const std::wstring& folder, bool stopOnError, bool deleteBeforeCompile) {
    // The options not passed in keep the defaults of KeptSettings.
    KeptSettings k;
    k.suiteFolder = folder;
    k.stopOnError = stopOnError;
    k.deleteBeforeCompile = deleteBeforeCompile;
    return k;
}

TEST(KeptSettings, WrittenAndReadBackUnderTheProgramsKey) {
    Wipe();
    KeptSettingsStore store;
    // The folder has a space, characters outside ASCII and a closing backslash; all of them must
    // come back unchanged.
    ASSERT_TRUE(store.Write(Kept(L"D:\\DevExpress VCL 中文\\", true, false)));
    KeptSettings s = store.Read();
    EXPECT_EQ(s.suiteFolder, L"D:\\DevExpress VCL 中文\\");
    EXPECT_TRUE(s.stopOnError);
    EXPECT_FALSE(s.deleteBeforeCompile);

    // As a person would find them in regedit.
    base::UniqueKey key = OpenKey();
    // Starting value at 7, which no flag is stored as, means the 1 checked below can only have
    // come from the registry.
    DWORD type = 0, value = 7, size = sizeof(value);
    ASSERT_EQ(::RegQueryValueExW(key.get(), L"StopOnError", nullptr, &type, (BYTE*)&value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(value, 1u);
    // With no data buffer the call gives just the type, and it overwrites size with the length of
    // the text. That is why size is set again before each flag is read further down.
    ASSERT_EQ(::RegQueryValueExW(key.get(), L"SuiteFolder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);

    // Each part alone leaves the other.
    ASSERT_TRUE(store.WriteOptions({.deleteBeforeCompile = true, .win64 = true, .debugDcu = true}));
    ASSERT_TRUE(store.WriteSuiteFolder(L"C:\\dx\\"));
    s = store.Read();
    EXPECT_EQ(s.suiteFolder, L"C:\\dx\\");
    // Write had set this to true. WriteOptions was given no stopOnError, so it took the struct's
    // default of false: the options are written as a full set, not merged with those already kept.
    EXPECT_FALSE(s.stopOnError);
    EXPECT_TRUE(s.deleteBeforeCompile);
    EXPECT_TRUE(s.win64);
    EXPECT_FALSE(s.cppBuilder);
    EXPECT_TRUE(s.debugDcu);
    // CppBuilder was written as false, yet its value must exist: a false option is stored, not
    // left out.
    for (const wchar_t* name : {L"Win64", L"CppBuilder", L"DebugDcu"}) {
        size = sizeof(value);
        EXPECT_EQ(::RegQueryValueExW(key.get(), name, nullptr, &type, (BYTE*)&value, &size), ERROR_SUCCESS)
            << base::FromWide(name, CP_UTF8);
        EXPECT_EQ(type, (DWORD)REG_DWORD);
    }

    ASSERT_TRUE(store.ForgetSuiteFolder());
    s = store.Read();
    EXPECT_EQ(s.suiteFolder, L"");
    EXPECT_TRUE(s.deleteBeforeCompile) << "the options stay";
}

// Plants raw values the store would not write itself, and checks that Read judges them by type and
// length.
TEST(KeptSettings, ValuesOfAnotherTypeOrShapeReadAsDefaults) {
    Wipe();
    base::UniqueKey key = OpenKey();
    // A folder without its closing NUL, flags as text and as a QWORD.
    const wchar_t folder[] = {L'C', L':', L'\\', L'd', L'x'};
    ::RegSetValueExW(key.get(), L"SuiteFolder", 0, REG_SZ, (const BYTE*)folder, sizeof(folder));
    ::RegSetValueExW(key.get(), L"StopOnError", 0, REG_SZ, (const BYTE*)L"1", 4);
    // The low half of this QWORD is a plain 1, so a reader that ignored the type would take the
    // flag as set.
    ULONGLONG big = 1;
    ::RegSetValueExW(key.get(), L"DeleteBeforeCompile", 0, REG_QWORD, (const BYTE*)&big, sizeof(big));
    KeptSettings s = KeptSettingsStore().Read();
    // The planted data is five characters, 10 bytes, with no NUL, so the text has to be ended by
    // the stored size.
    EXPECT_EQ(s.suiteFolder, L"C:\\dx");
    EXPECT_FALSE(s.stopOnError);
    EXPECT_FALSE(s.deleteBeforeCompile);

    // A folder kept as a number is no folder.
    DWORD n = 5;
    ::RegSetValueExW(key.get(), L"SuiteFolder", 0, REG_DWORD, (const BYTE*)&n, sizeof(n));
    EXPECT_EQ(KeptSettingsStore().Read().suiteFolder, L"");
}

// Jobs counts from 1 to 64, both included. Anything else reads as 0, the same as when no value is
// there.
TEST(KeptSettings, TheNumberOfCompilersIsSetByHandAndOnlyASensibleOneCounts) {
    const struct {
        DWORD type;
        DWORD value;
        unsigned want;
    } cases[] = {
        {REG_DWORD, 6, 6}, {REG_DWORD, 1, 1}, {REG_DWORD, 64, 64},
        {REG_DWORD, 0, 0}, {REG_DWORD, 65, 0}, {REG_SZ, 6, 0},  // out of range, or text
    };
    // The key is wiped for each row, so a value from the row before cannot answer for this one.
    for (const auto& c : cases) {
        Wipe();
        base::UniqueKey key = OpenKey();
        // The text row writes "6", a number that would be accepted as a DWORD, so the type alone
        // is what makes it read as 0.
        if (c.type == REG_DWORD)
            ::RegSetValueExW(key.get(), L"Jobs", 0, REG_DWORD, (const BYTE*)&c.value, sizeof(c.value));
        else
            ::RegSetValueExW(key.get(), L"Jobs", 0, REG_SZ, (const BYTE*)L"6", 4);
        EXPECT_EQ(KeptSettingsStore().Read().jobs, c.want) << c.type << " " << c.value;
    }
    Wipe();
    EXPECT_EQ(KeptSettingsStore().Read().jobs, 0u);
}

TEST(KeptSettings, AnotherKeyForAnotherStore) {
    Wipe();
    // This key lies beside kKey, not under it. Wipe does not reach it, so the test deletes it at
    // its end.
    KeptSettingsStore other(HKEY_CURRENT_USER, L"Software\\KestruneTest");
    ASSERT_TRUE(other.Write(Kept(L"C:\\x\\", true, true)));
    EXPECT_EQ(KeptSettingsStore().Read().suiteFolder, L"");
    EXPECT_EQ(other.Read().suiteFolder, L"C:\\x\\");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KestruneTest");
}

TEST(KeptSettings, TheWindowsPlaceComesBackAndANonsenseOneIsNone) {
    Wipe();
    KeptSettingsStore store;
    EXPECT_FALSE(store.ReadWindow().known);
    // Left of and above the first monitor is a place too.
    for (const RECT& r : {RECT{120, 80, 900, 600}, RECT{-1800, -40, -900, 500}}) {
        // Negative edges must keep their sign. The second rectangle runs from -1800 to -900, so
        // its width is still a positive 900.
        ASSERT_TRUE(store.WriteWindow(r, true));
        KeptWindow w = store.ReadWindow();
        ASSERT_TRUE(w.known);
        EXPECT_TRUE(::EqualRect(&w.restored, &r)) << r.left << "," << r.top;
        EXPECT_TRUE(w.maximized);
    }
    ASSERT_TRUE(store.WriteWindow({0, 0, 700, 400}, false));
    EXPECT_FALSE(store.ReadWindow().maximized);
    EXPECT_EQ(store.Read().suiteFolder, L"") << "the other values are left alone";

    // A size of none, or a value missing: no place kept.
    base::UniqueKey key = OpenKey();
    // The place written just before is complete, so a width of zero is the one thing that can make
    // it unknown.
    DWORD zero = 0;
    ::RegSetValueExW(key.get(), L"WindowWidth", 0, REG_DWORD, (const BYTE*)&zero, sizeof(zero));
    EXPECT_FALSE(store.ReadWindow().known);
    // Writing the place again puts the width right, so the next check fails on the missing
    // WindowTop alone.
    ASSERT_TRUE(store.WriteWindow({0, 0, 700, 400}, false));
    ::RegDeleteValueW(key.get(), L"WindowTop");
    EXPECT_FALSE(store.ReadWindow().known);
}
