/*
 * Checks the string-based registry helpers by comparing their effect with what direct Windows
 * calls store and read. Most tests prepare values below a key of their own in HKEY_CURRENT_USER,
 * call a helper, then look at the result, the output argument and the registry itself. That key is
 * deleted before and after each fixture test, so none depends on another. Output arguments are
 * often filled beforehand to show whether a call overwrites or leaves them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "registry/RegistryEx.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Names = std::vector<std::wstring>;
const std::wstring kBase = L"Software\\KestruneRegistryTest";

class RegistryExTest : public ::testing::Test {
protected:
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str()); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str()); }

    // The view is added to the access rights to choose the 32-bit or 64-bit registry; 0 leaves the
    // choice to the process's own default.
    static bool KeyExists(HKEY root, const std::wstring& sub, REGSAM view = 0) {
        tk::UniqueKey k;
        return ::RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | view, k.put()) == ERROR_SUCCESS;
    }
    // Takes a pointer and a byte count, so tests can store sizes that no string would have, such
    // as 3 bytes or none.
    static void Put(const std::wstring& sub, const std::wstring& name, DWORD type, const void* data, DWORD bytes) {
        tk::UniqueKey k;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(k.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
    }
    static void PutText(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                        DWORD type = REG_SZ) {
        // One character is added for the terminator, so L"abc" is stored as 8 bytes.
        Put(sub, name, type, text.c_str(), (DWORD)((text.size() + 1) * sizeof(wchar_t)));
    }
    // The raw stored text, or "<none>".
    static std::wstring Raw(HKEY root, const std::wstring& sub, const std::wstring& name, REGSAM view = 0) {
        tk::UniqueKey k;
        if (::RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | view, k.put()) != ERROR_SUCCESS) return L"<none>";
        wchar_t buf[1024] = {};
        DWORD bytes = sizeof(buf) - sizeof(wchar_t), type = 0;
        if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, (BYTE*)buf, &bytes) != ERROR_SUCCESS)
            return L"<none>";
        // The division drops half a character at the end, and going through c_str cuts the text at
        // its first null.
        return std::wstring(buf, bytes / sizeof(wchar_t)).c_str();
    }
};

TEST(RegistryEx, RootsMapToThePredefinedHandles) {
    EXPECT_EQ(RegistryEx::HkeyEnumToHKEY(HKEY_CLASSES_ROOT_), HKEY_CLASSES_ROOT);
    EXPECT_EQ(RegistryEx::HkeyEnumToHKEY(HKEY_CURRENT_USER_), HKEY_CURRENT_USER);
    EXPECT_EQ(RegistryEx::HkeyEnumToHKEY(HKEY_LOCAL_MACHINE_), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegistryEx::HkeyEnumToHKEY(HKEY_USERS_), HKEY_USERS);
    EXPECT_EQ(RegistryEx::HkeyEnumToHKEY(HKEY_CURRENT_CONFIG_), HKEY_CURRENT_CONFIG);
}

TEST_F(RegistryExTest, GetRegStrOnAMissingKeyCreatesItOnlyWhenAsked) {
    const std::wstring sub = kBase + L"\\A\\B\\C";
    std::wstring v = L"previous";
    // A missing key is no error: the call succeeds and empties the output, and the last argument
    // decides whether the key is made.
    EXPECT_TRUE(RegistryEx::GetRegStr(HKEY_CURRENT_USER_, sub, L"App", v, false));
    EXPECT_EQ(v, L"");
    // Looks at the topmost test key, which shows that no parent was created either.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBase));

    v = L"previous";
    EXPECT_TRUE(RegistryEx::GetRegStr(HKEY_CURRENT_USER_, sub, L"App", v, true));
    EXPECT_EQ(v, L"");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, sub));
    // Creating the key must not create the value as well.
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, sub, L"App"), L"<none>");
}

TEST_F(RegistryExTest, GetRegStrReadsStringValues) {
    const std::wstring sub = kBase + L"\\Values";
    PutText(sub, L"App", L"C:\\Program Files\\Embarcadero\\bin\\bds.exe");
    PutText(sub, L"Expand", L"%WINDIR%\\x", REG_EXPAND_SZ);
    PutText(sub, L"Blanks", L"  padded  ");
    const wchar_t withNul[] = L"abc\0def";
    // The size covers the whole array: seven characters and the closing null, 16 bytes. The text
    // behind the inner null is stored, and the helper is expected to stop before it.
    Put(sub, L"Nul", REG_SZ, withNul, sizeof(withNul));
    Put(sub, L"Empty", REG_SZ, L"", 0);
    // Binary data of no bytes reads as an empty string, whereas binary data with content is an
    // error, as the next test shows.
    Put(sub, L"EmptyBinary", REG_BINARY, nullptr, 0);
    Put(sub, L"Odd", REG_SZ, L"ab", 3);  // a half character at the end is dropped

    struct Case {
        const wchar_t* name;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"App", L"C:\\Program Files\\Embarcadero\\bin\\bds.exe"},
        {L"Expand", L"%WINDIR%\\x"},  // not expanded
        {L"Blanks", L"  padded  "},
        {L"Nul", L"abc"},
        {L"Empty", L""},
        {L"EmptyBinary", L""},
        {L"Odd", L"a"},
        {L"Missing", L""},
    };
    for (const auto& c : cases) {
        // Filled anew for each case, so an expected empty string proves that the output was
        // cleared.
        std::wstring v = L"previous";
        EXPECT_TRUE(RegistryEx::GetRegStr(HKEY_CURRENT_USER_, sub, c.name, v, false));
        EXPECT_EQ(v, c.expected) << tk::FromWide(c.name, CP_UTF8);
    }
    // Blanks and control characters around the names are not part of them.
    std::wstring v;
    RegistryEx::GetRegStr(HKEY_CURRENT_USER_, L" \t" + sub + L"\r\n ", L"  App\t", v, false);
    EXPECT_EQ(v, L"C:\\Program Files\\Embarcadero\\bin\\bds.exe");
}

TEST_F(RegistryExTest, GetRegStrOnANonStringValueThrowsNamingIt) {
    const std::wstring sub = kBase + L"\\Typed";
    DWORD dword = 7;
    Put(sub, L"App", REG_DWORD, &dword, sizeof(dword));
    const BYTE bin[] = {1, 2, 3};
    Put(sub, L"Bin", REG_BINARY, bin, sizeof(bin));
    for (const wchar_t* name : {L"App", L"Bin"}) {
        std::wstring v = L"kept";
        try {
            RegistryEx::GetRegStr(HKEY_CURRENT_USER_, sub, name, v, false);
            // Reached only if the call did not throw; without it, a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << tk::FromWide(name, CP_UTF8);
        } catch (const tk::Exception& e) {
            EXPECT_NE(e.Message().find(std::wstring(L"'") + name + L"'"), std::wstring::npos);
            EXPECT_NE(e.Message().find(sub), std::wstring::npos);
        }
        // The output must still hold its old text after the exception, so a caller that catches it
        // does not see a half-made result.
        EXPECT_EQ(v, L"kept");
    }
}

TEST_F(RegistryExTest, SetRegStrAndDelRegStr) {
    const std::wstring sub = kBase + L"\\New\\Deep";
    // Blanks are trimmed from the key and the value name but kept in the data. The two missing key
    // levels are created by the same call.
    EXPECT_TRUE(RegistryEx::SetRegStr(HKEY_CURRENT_USER_, L"  " + sub + L"\t", L" Name ", L"  value with blanks "));
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, sub, L"Name"), L"  value with blanks ");
    // Writes over the existing value, with characters outside ASCII to show that they come back
    // unchanged.
    EXPECT_TRUE(RegistryEx::SetRegStr(HKEY_CURRENT_USER_, sub, L"Name", L"中文 D:\\路径"));
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, sub, L"Name"), L"中文 D:\\路径");
    std::wstring v;
    RegistryEx::GetRegStr(HKEY_CURRENT_USER_, sub, L"Name", v, false);
    EXPECT_EQ(v, L"中文 D:\\路径");

    EXPECT_TRUE(RegistryEx::DelRegStr(HKEY_CURRENT_USER_, sub, L" Name"));
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, sub, L"Name"), L"<none>");
    EXPECT_TRUE(RegistryEx::DelRegStr(HKEY_CURRENT_USER_, sub, L"Name"));  // already gone: still true

    // Deleting from a missing key creates that key.
    const std::wstring other = kBase + L"\\Other";
    EXPECT_TRUE(RegistryEx::DelRegStr(HKEY_CURRENT_USER_, other, L"X"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, other));
}

TEST_F(RegistryExTest, GetRegValueNames) {
    const std::wstring sub = kBase + L"\\Known Packages";
    PutText(sub, L"C:\\Lib\\dclcxGridRS17.bpl", L"Grid");
    PutText(sub, L"C:\\Lib\\dclcxEditorsRS17.bpl", L"Editors");
    DWORD one = 1;
    Put(sub, L"Counter", REG_DWORD, &one, sizeof(one));
    PutText(sub + L"\\SubKey", L"Hidden", L"x");

    // The old entry must be gone afterwards, so the list is replaced and not added to.
    Names names{L"old"};
    EXPECT_TRUE(RegistryEx::GetRegValueNames(HKEY_CURRENT_USER_, L" " + sub + L" ", names));
    // The registry promises no order for value names, so they are sorted before the comparison.
    // The colon sorts before the letter o, which puts both paths ahead of Counter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{L"C:\\Lib\\dclcxEditorsRS17.bpl", L"C:\\Lib\\dclcxGridRS17.bpl", L"Counter"}));

    // Creates NoValues only as the parent of Child, so it exists without values. That counts as
    // success with an empty list, unlike a missing key.
    PutText(kBase + L"\\NoValues\\Child", L"x", L"y");
    names = {L"old"};
    EXPECT_TRUE(RegistryEx::GetRegValueNames(HKEY_CURRENT_USER_, kBase + L"\\NoValues", names));
    EXPECT_TRUE(names.empty());

    names = {L"old"};
    EXPECT_FALSE(RegistryEx::GetRegValueNames(HKEY_CURRENT_USER_, kBase + L"\\Missing", names));
    // On failure the list is left as it was, so the return value is what tells a missing key from
    // an empty one.
    EXPECT_EQ(names, Names{L"old"});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBase + L"\\Missing"));
}

TEST_F(RegistryExTest, LocalMachineIsReachedInTheThirtyTwoBitView) {
    // The fixture cleans up only HKEY_CURRENT_USER, so this test removes its own key before and
    // after, in the 32-bit view.
    const std::wstring sub = L"SOFTWARE\\KestruneRegistryTest";
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_32KEY, 0);
    // Writing here normally needs elevated rights. Without the value the later checks would mean
    // nothing, so the test stops on failure.
    ASSERT_TRUE(RegistryEx::SetRegStr(HKEY_LOCAL_MACHINE_, sub, L"App", L"C:\\x.exe"));
    std::wstring v;
    RegistryEx::GetRegStr(HKEY_LOCAL_MACHINE_, sub, L"App", v, false);
    EXPECT_EQ(v, L"C:\\x.exe");
    EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, sub, L"App", KEY_WOW64_32KEY), L"C:\\x.exe");
    BOOL wow64 = FALSE;
    ::IsWow64Process(::GetCurrentProcess(), &wow64);
    // True only for a 32-bit process on 64-bit Windows. There the two views of SOFTWARE are
    // separate, so the value must not appear in the 64-bit one.
    if (wow64) {
        EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, sub, L"App", KEY_WOW64_64KEY), L"<none>");
    }
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
