// The registry model: its value rules, key paths and the one way of
// reading and writing keys, against Wine's registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "registry/Registry.h"
#include "base/UniqueHandle.h"

namespace {

using Names = std::vector<std::wstring>;
const std::wstring kBase = L"Software\\KestruneRegistryTest";

reg::RegValue Raw(DWORD type, std::vector<wchar_t> chars) {
    reg::RegValue v{type, {}};
    const BYTE* p = reinterpret_cast<const BYTE*>(chars.data());
    v.data.assign(p, p + chars.size() * sizeof(wchar_t));
    return v;
}

TEST(RegistryValues, WhatCountsAsTextAndAsOneText) {
    struct Case {
        const char* what;
        reg::RegValue value;
        std::wstring text;
        bool nulInside, exact;
    } cases[] = {
        {"as written", reg::TextValue(L"C:\\a;C:\\b"), L"C:\\a;C:\\b", false, true},
        {"expandable", reg::TextValue(L"%BDS%", REG_EXPAND_SZ), L"%BDS%", false, true},
        {"no terminator", Raw(REG_SZ, {L'a', L'b'}), L"ab", false, false},
        {"two terminators", Raw(REG_SZ, {L'a', 0, 0}), L"a", false, false},
        {"a NUL inside", Raw(REG_SZ, {L'a', 0, L'b', 0}), L"a", true, false},
        {"empty data", reg::RegValue{REG_SZ, {}}, L"", false, false},
        {"an odd last byte", reg::RegValue{REG_SZ, {'a', 0, 0, 0, 'x'}}, L"a", false, false},
        // The bytes alone count for IsExactText: a DWORD 7 is "\7" and its NUL.
        {"a number", reg::NumberValue(7), L"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reg::TextOf(c.value), c.text);
        EXPECT_EQ(reg::HoldsNulInside(c.value), c.nulInside);
        EXPECT_EQ(reg::IsExactText(c.value), c.exact);
    }
    DWORD n = 0;
    EXPECT_TRUE(reg::NumberOf(reg::NumberValue(7), n));
    EXPECT_EQ(n, 7u);
    EXPECT_FALSE(reg::NumberOf(reg::TextValue(L"7"), n));
    EXPECT_FALSE(reg::NumberOf(reg::RegValue{REG_QWORD, std::vector<BYTE>(8)}, n));
}

TEST(RegistryKeyPaths, TrimmedAndComparedAsTheRegistryCompares) {
    EXPECT_EQ(reg::TrimKey(L"\\\\Software\\Kestrune\\"), L"Software\\Kestrune");
    EXPECT_EQ(reg::TrimKey(L"\\\\"), L"");
    EXPECT_EQ(reg::UpperName(L"Known Packages ä"), L"KNOWN PACKAGES Ä");
    EXPECT_TRUE(reg::IsWithin(L"software\\embarcadero\\BDS\\23.0\\", L"Software\\Embarcadero"));
    EXPECT_TRUE(reg::IsWithin(L"Software\\Embarcadero", L"\\SOFTWARE\\EMBARCADERO\\"));
    EXPECT_FALSE(reg::IsWithin(L"Software\\EmbarcaderoX", L"Software\\Embarcadero"));
    EXPECT_FALSE(reg::IsWithin(L"Software", L"Software\\Embarcadero"));
    EXPECT_EQ(reg::ParentKey(L"A\\B\\C"), L"A\\B");
    EXPECT_EQ(reg::ParentKey(L"A"), L"");
    EXPECT_EQ(reg::LastName(L"A\\B\\C"), L"C");
}

class RegistryKeys : public ::testing::Test {
protected:
    void SetUp() override { reg::DeleteTree(HKEY_CURRENT_USER, kBase); }
    void TearDown() override { reg::DeleteTree(HKEY_CURRENT_USER, kBase); }
};

TEST_F(RegistryKeys, ReadWriteAndDeleteTellAMissingKeyFromAMissingValue) {
    const std::wstring key = kBase + L"\\A\\B";
    reg::RegValue v;
    bool keyFailed = false;
    EXPECT_EQ(reg::ReadValue(HKEY_CURRENT_USER, key, L"X", v, KEY_QUERY_VALUE, &keyFailed), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(keyFailed);
    EXPECT_EQ(reg::DeleteValue(HKEY_CURRENT_USER, key, L"X", &keyFailed), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(keyFailed);
    EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, key)) << "reading makes no key";

    // Writing makes the key and its parents; the value comes back byte for byte.
    const reg::RegValue odd = Raw(REG_SZ, {L'a', 0, L'b'});
    ASSERT_EQ(reg::WriteValue(HKEY_CURRENT_USER, key, L"X", odd, &keyFailed), ERROR_SUCCESS);
    EXPECT_FALSE(keyFailed);
    ASSERT_EQ(reg::ReadValue(HKEY_CURRENT_USER, key, L"x", v), ERROR_SUCCESS);
    EXPECT_EQ(v, odd);
    EXPECT_EQ(reg::ReadValue(HKEY_CURRENT_USER, key, L"Y", v, KEY_QUERY_VALUE, &keyFailed), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(keyFailed);
    EXPECT_FALSE(reg::KeyIsEmpty(HKEY_CURRENT_USER, key));

    EXPECT_EQ(reg::DeleteValue(HKEY_CURRENT_USER, key, L"X"), ERROR_SUCCESS);
    EXPECT_TRUE(reg::KeyIsEmpty(HKEY_CURRENT_USER, key));
    EXPECT_NE(reg::DeleteKey(HKEY_CURRENT_USER, kBase + L"\\A"), ERROR_SUCCESS) << "a key with a subkey stays";
    EXPECT_EQ(reg::DeleteTree(HKEY_CURRENT_USER, kBase + L"\\A"), ERROR_SUCCESS);
    EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, kBase + L"\\A"));
    EXPECT_EQ(reg::DeleteTree(HKEY_CURRENT_USER, kBase + L"\\A"), ERROR_SUCCESS) << "gone already: no error";
}

TEST_F(RegistryKeys, ReadKeyListsValuesAndSubkeysWhole) {
    reg::KeyContents contents{{{L"old", {}}}, {L"old"}};
    EXPECT_FALSE(reg::ReadKey(HKEY_CURRENT_USER, kBase + L"\\Missing", contents));
    EXPECT_TRUE(contents.values.empty() && contents.subkeys.empty());

    // A long name and a value larger than any first guess, and the default value.
    const std::wstring longName(3000, L'n'), big(70000, L'x');
    ASSERT_EQ(reg::WriteValue(HKEY_CURRENT_USER, kBase, L"Short", reg::TextValue(L"1")), ERROR_SUCCESS);
    ASSERT_EQ(reg::WriteValue(HKEY_CURRENT_USER, kBase, longName, reg::TextValue(big)), ERROR_SUCCESS);
    ASSERT_EQ(reg::WriteValue(HKEY_CURRENT_USER, kBase, L"", reg::NumberValue(3)), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateKey(HKEY_CURRENT_USER, kBase + L"\\Sub One"), ERROR_SUCCESS);
    ASSERT_EQ(reg::CreateKey(HKEY_CURRENT_USER, kBase + L"\\Sub Two\\Deeper"), ERROR_SUCCESS);

    ASSERT_TRUE(reg::ReadKey(HKEY_CURRENT_USER, kBase, contents));
    ASSERT_EQ(contents.values.size(), 3u);
    for (const auto& [name, value] : contents.values) {
        if (name == longName) EXPECT_EQ(reg::TextOf(value), big);
        else if (name.empty()) EXPECT_EQ(value, reg::NumberValue(3));
        else EXPECT_EQ(name, L"Short");
    }
    EXPECT_EQ(contents.subkeys, (Names{L"Sub One", L"Sub Two"}));
}

TEST(RegistryViews, LocalMachineIsReachedInTheThirtyTwoBitView) {
    const std::wstring sub = L"SOFTWARE\\KestruneRegistryTest";
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_32KEY, 0);
    ASSERT_EQ(reg::WriteValue(HKEY_LOCAL_MACHINE, sub, L"App", reg::TextValue(L"C:\\x.exe")), ERROR_SUCCESS);
    reg::RegValue v;
    ASSERT_EQ(reg::ReadValue(HKEY_LOCAL_MACHINE, sub, L"App", v, KEY_QUERY_VALUE | KEY_WOW64_32KEY), ERROR_SUCCESS);
    EXPECT_EQ(reg::TextOf(v), L"C:\\x.exe");
    BOOL wow64 = FALSE;
    ::IsWow64Process(::GetCurrentProcess(), &wow64);
    if (wow64)
        EXPECT_EQ(reg::ReadValue(HKEY_LOCAL_MACHINE, sub, L"App", v, KEY_QUERY_VALUE | KEY_WOW64_64KEY),
                  ERROR_FILE_NOT_FOUND);
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
