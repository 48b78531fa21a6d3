#include <gtest/gtest.h>

#include "regeditex/RegeditExCore.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

#include <cstring>
#include <map>
#include <thread>

using namespace regeditex;
using Args = std::vector<std::wstring>;

// ---------------------------------------------------------------------------
// Argument splitting

struct SplitCase {
    // The text after the program name, in the form SkipProgramName leaves it, so it may begin with
    // a blank.
    const wchar_t* line;
    Args expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SplitCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::wstring(c.line)); }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, YieldsArguments) {
    EXPECT_EQ(SplitArguments(GetParam().line), GetParam().expected) << GetParam().line;
}

// These shapes arise when cmd.exe replaces variables that already hold quotes. A quote only
// switches quoting on or off and is dropped. In """C:\My Suite"\Library the three leading quotes
// go on, off, on, so the blank is inside quotes and kept. In ""C:\My Suite"" the two leading
// quotes go on and off, so the blank is outside and splits the path into C:\My and Suite.
INSTANTIATE_TEST_SUITE_P(
    ScriptShapes, Split,
    ::testing::Values(
        // Quoted key path and description.
        SplitCase{LR"("HKEY_CURRENT_USER\Software\Embarcadero\BDS\9.0\Known Packages")",
                  {LR"(HKEY_CURRENT_USER\Software\Embarcadero\BDS\9.0\Known Packages)"}},
        SplitCase{LR"("Express Cross Platform Library by Developer Express Inc.")",
                  {L"Express Cross Platform Library by Developer Express Inc."}},
        // Package file name from "%BplOutPath%\dclcxLibrary%Ver%.bpl".
        SplitCase{LR"("""C:\Suite"\Library\RS16\Win32\BPL"\dclcxLibraryRS16.bpl")",
                  {LR"(C:\Suite\Library\RS16\Win32\BPL\dclcxLibraryRS16.bpl)"}},
        SplitCase{LR"("""C:\My Suite"\Library\RS16\Win32\BPL"\dclcxLibraryRS16.bpl")",
                  {LR"(C:\My Suite\Library\RS16\Win32\BPL\dclcxLibraryRS16.bpl)"}},
        // Folder variable in quotes: "%BplOutPath%".
        SplitCase{LR"("""C:\Suite"\Library\RS16\Win32\BPL"")", {LR"(C:\Suite\Library\RS16\Win32\BPL)"}},
        SplitCase{LR"("""C:\My Suite"\Library\RS16\Win32\BPL"")", {LR"(C:\My Suite\Library\RS16\Win32\BPL)"}},
        // The suite folder in quotes: "%DevPath%". Its own quotes cancel the
        // outer ones, so a blank in it separates.
        SplitCase{LR"(""C:\Suite"")", {LR"(C:\Suite)"}},
        SplitCase{LR"(""C:\My Suite"")", {L"C:\\My", L"Suite"}},
        // The suite folder as the install script passes it: %DevPath% bare.
        SplitCase{LR"("C:\My Suite")", {LR"(C:\My Suite)"}},
        // Browsing-path item: opening quote only, to the end of the line.
        SplitCase{LR"("$(OrnDev)\ExpressCommon Library\Sources\)", {LR"($(OrnDev)\ExpressCommon Library\Sources\)"}},
        SplitCase{LR"("$(OrnDev)\ExpressGDI+ Library\Sources\)", {LR"($(OrnDev)\ExpressGDI+ Library\Sources\)"}},
        // A whole uninstall line after the program name.
        SplitCase{LR"( -uc "HKEY_CURRENT_USER\Software\X\Library\Win32" "Browsing Path" )"
                  LR"("$(OrnDev)\ExpressBars\Sources\)",
                  {L"-uc", LR"(HKEY_CURRENT_USER\Software\X\Library\Win32)", L"Browsing Path",
                   LR"($(OrnDev)\ExpressBars\Sources\)"}}));

// Edge cases of the same toggle rule. A quote starts an argument even when no character follows,
// so a lone quote gives one empty argument while an empty or blank line gives none. Four quotes
// before x switch quoting on and off twice and leave just x.
INSTANTIATE_TEST_SUITE_P(
    OddShapes, Split,
    ::testing::Values(
        SplitCase{L"", {}}, SplitCase{L" \t  ", {}},
        // Two quotes in a row add nothing; alone they are an empty argument.
        SplitCase{L"a\"\"b", {L"ab"}}, SplitCase{L"\"\"", {L""}}, SplitCase{L"a \"\" b", {L"a", L"", L"b"}},
        SplitCase{L"\"\"\"\"x", {L"x"}},
        // Quoting toggles any number of times inside one word.
        SplitCase{L"a\"b c\"d\"e f\"g", {L"ab cde fg"}}, SplitCase{L"\"a\"\"b\"", {L"ab"}},
        // Runs of blanks and tabs separate once; leading and trailing ones go.
        SplitCase{L"  a \t\t b\t", {L"a", L"b"}}, SplitCase{L"a\tb", {L"a", L"b"}},
        SplitCase{L"\"a\tb\"", {L"a\tb"}},
        // A backslash is ordinary, also before a quote.
        SplitCase{LR"("C:\dir\" x)", {LR"(C:\dir\)", L"x"}}, SplitCase{LR"(C:\a\"b c")", {LR"(C:\a\b c)"}},
        SplitCase{LR"(\\server\share)", {LR"(\\server\share)"}},
        // An unclosed quote ends the last argument with what it holds.
        SplitCase{LR"(x "y  z\ )", {L"x", LR"(y  z\ )"}}, SplitCase{L"\"", {L""}},
        // Other characters are plain text.
        SplitCase{L"C:\\中文 目录\\;%x%", {L"C:\\中文", L"目录\\;%x%"}}));

// The remainder keeps the separator that ended the program name. Quotes count here as they do in
// SplitArguments: the two blanks in C:\Temp"  "Dir are quoted, so the first word runs on to .exe.
TEST(SplitProgramName, DropsTheFirstWord) {
    struct {
        const wchar_t* line;
        const wchar_t* rest;
    } cases[] = {
        {L"RegeditEx -ud a b c", L" -ud a b c"},
        {L"RegeditEx", L""},
        {LR"("C:\Temp Dir\RegeditEx.exe" "a b")", LR"( "a b")"},
        {LR"(C:\Temp"  "Dir\RegeditEx.exe x)", L" x"},
        {L"RegeditEx\t\"x\"", L"\t\"x\""},
    };
    for (auto& c : cases) EXPECT_EQ(SkipProgramName(c.line), c.rest) << c.line;
    // The remainder can go straight into SplitArguments, because the blanks left at its front are
    // skipped there.
    EXPECT_EQ(SplitArguments(SkipProgramName(LR"(RegeditEx  "HKCU\a b" ""C:\Suite"" x)")),
              (Args{LR"(HKCU\a b)", LR"(C:\Suite)", L"x"}));
}

// ---------------------------------------------------------------------------
// List editing

TEST(List, AddAppendsAtTheEnd) {
    struct {
        const wchar_t *list, *item, *expected;
    } cases[] = {
        {L"", L"a", L"a"},
        {L"a", L"b", L"a;b"},
        {L"a;b", L"a", L"a;b;a"},  // held already: added again
        {L"a;", L"b", L"a;;b"},    // items kept as they stand
        {L"$(BDS)\\lib", L"C:\\My Suite\\BPL", L"$(BDS)\\lib;C:\\My Suite\\BPL"},
    };
    // Only an empty list gets no separator. The list "a;" ends in an empty item, so adding b gives
    // "a;;b" and a later removal of b can restore "a;" exactly.
    for (auto& c : cases) EXPECT_EQ(AddListItem(c.list, c.item), c.expected) << c.list << L" + " << c.item;
}

// Items are compared whole and without regard to case, also outside ASCII, as the Ärger row shows.
// A trailing backslash makes a different item. The search takes the last match because additions
// go to the end: an equal item that stood earlier in the list survives, as in "x;a;x", which
// becomes "x;a".
TEST(List, RemoveTakesTheLastEqualItem) {
    struct {
        const wchar_t *list, *item, *expected;
        bool removed;
    } cases[] = {
        {L"a;b;c", L"b", L"a;c", true},
        {L"a;b;c", L"a", L"b;c", true},
        {L"a;b;c", L"c", L"a;b", true},
        {L"a", L"a", L"", true},  // leaves an empty list
        {L"x;a;x", L"x", L"x;a", true},
        {L"C:\\Suite\\BPL;c:\\suite\\bpl", L"C:\\SUITE\\BPL", L"C:\\Suite\\BPL", true},
        {L"C:\\Ärger;b", L"c:\\ärger", L"b", true},
        {L"a;;b", L"b", L"a;", true},
        {L"a;b", L"c", L"a;b", false},
        {L"a;b", L"a;b", L"a;b", false},  // a list is not one item
        {L"ab;b", L"a", L"ab;b", false},
        {L"C:\\Suite\\BPL", L"C:\\Suite\\BPL\\", L"C:\\Suite\\BPL", false},
        {L"", L"a", L"", false},
    };
    for (auto& c : cases) {
        std::wstring list = c.list;
        // The list is edited in place, so both the result and the text are checked. When nothing
        // matched, the text must be left as it was.
        EXPECT_EQ(RemoveListItem(list, c.item), c.removed) << c.list << L" - " << c.item;
        EXPECT_EQ(list, c.expected) << c.list << L" - " << c.item;
    }
}

// This is the property an uninstall relies on. Adding x to "a;x;b" gives "a;x;b;x", and removing
// the last x restores the start; taking the first x instead would leave "a;b;x".
TEST(List, AddThenRemoveGivesBackTheSameText) {
    const wchar_t* lists[] = {L"", L"x", L"a;x;b", L"a;", L";", L"X;a", L"$(BDSLIB)\\$(Platform)\\release;C:\\x"};
    for (const wchar_t* l : lists) {
        std::wstring list = AddListItem(l, L"x");
        EXPECT_TRUE(RemoveListItem(list, L"x"));
        EXPECT_EQ(list, l);
    }
    // Empty items have to survive splitting and joining, or an edit of one item would also rewrite
    // the parts of the list it does not concern.
    EXPECT_EQ(JoinList(SplitList(L";a;;b;")), L";a;;b;");
    // Empty text means no items at all, not one empty item.
    EXPECT_EQ(SplitList(L""), Args{});
}

// ---------------------------------------------------------------------------
// Registry helpers for the tests (HKCU\Software\KestruneTest...)

namespace {

// Relative to HKEY_CURRENT_USER. The fixture deletes this key with all that is below it, so it
// must not be one that anything else uses. Several tests and the scripts spell the same path out
// as text and have to change with it.
const std::wstring kTestRoot = L"Software\\KestruneTest";

// A registry value reduced to what the tests compare: its type and its text. A default-made Value
// stands for a missing one. For types other than strings and DWORD the text stays empty.
struct Value {
    DWORD type = REG_NONE;
    std::wstring text;
    bool operator==(const Value&) const = default;
};

// The result is ignored because a missing key is the normal case before a test.
void DeleteTree(const std::wstring& sub) { ::RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str()); }

void SetValue(const std::wstring& sub, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
    base::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, type, (const BYTE*)text.c_str(),
                               (DWORD)((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetDword(const std::wstring& sub, const std::wstring& name, DWORD v) {
    base::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, (const BYTE*)&v, sizeof v), ERROR_SUCCESS);
}

bool KeyExists(HKEY root, const std::wstring& sub) {
    base::UniqueKey key;
    return ::RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Type REG_NONE when the value (or its key) is missing; text for string types.
Value GetValue(const std::wstring& sub, const std::wstring& name) {
    Value v;
    base::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return v;
    wchar_t buf[4096] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &v.type, (BYTE*)buf, &size) != ERROR_SUCCESS)
        return Value{};
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) v.text = buf;
    if (v.type == REG_DWORD) {
        DWORD d = 0;
        std::memcpy(&d, buf, sizeof d);
        v.text = std::to_wstring(d);
    }
    return v;
}

// Every value below a key, by "subkey|name".
void Snapshot(HKEY key, const std::wstring& path, std::map<std::wstring, Value>& out) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD len = 16384;
        if (::RegEnumValueW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out[path + L"|" + name] = GetValue(kTestRoot + path, name);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD len = 256;
        if (::RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        base::UniqueKey child;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, child.put()) == ERROR_SUCCESS)
            Snapshot(child.get(), path + L"\\" + name, out);
    }
}

std::map<std::wstring, Value> Snapshot() {
    std::map<std::wstring, Value> out;
    base::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kTestRoot.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS)
        Snapshot(key.get(), L"", out);
    return out;
}

// An error has to carry the given exit code and a message of a single line that contains "error"
// in lower case. The single line matters to callers that read the tool's output line by line, as
// the script tests do.
void ExpectError(const Outcome& o, int code) {
    EXPECT_EQ(o.exitCode, code) << o.message;
    EXPECT_NE(o.message.find(L"error"), std::wstring::npos) << o.message;
    EXPECT_EQ(o.message.find_first_of(L"\r\n"), std::wstring::npos) << o.message;
}

// Success is silent: any message would turn up among the output lines of a script.
void ExpectOk(const Outcome& o) {
    EXPECT_EQ(o.exitCode, 0) << o.message;
    EXPECT_EQ(o.message, L"");
}

// Starts and ends each test with no test key. SetUp deletes as well because an earlier run may
// have been stopped before its TearDown.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { DeleteTree(kTestRoot); }
    void TearDown() override { DeleteTree(kTestRoot); }
    // The form without a root, for the Win32 helpers, while path is the form the tool's operations
    // take. It must be declared before path, which is built from it.
    const std::wstring sub = kTestRoot + L"\\Core\\Library";
    const std::wstring path = L"HKEY_CURRENT_USER\\" + sub;
};

}  // namespace

// ---------------------------------------------------------------------------
// The registry operations

TEST_F(Registry, AddCreatesKeyAndStringValueThenAppends) {
    // SetUp has removed the tree, so this call has to create the key as well as the value. The
    // repeated DCP item further down is kept twice, since adding does not look for duplicates.
    ExpectOk(AddValue(path, L"Search Path", L"C:\\My Suite\\BPL"));
    EXPECT_EQ(GetValue(sub, L"Search Path"), (Value{REG_SZ, L"C:\\My Suite\\BPL"}));
    ExpectOk(AddValue(path, L"Search Path", L"C:\\My Suite\\DCP"));
    ExpectOk(AddValue(path, L"Search Path", L"C:\\My Suite\\DCP"));
    EXPECT_EQ(GetValue(sub, L"Search Path"), (Value{REG_SZ, L"C:\\My Suite\\BPL;C:\\My Suite\\DCP;C:\\My Suite\\DCP"}));

    // A package registration: the value name is a whole path, the data has blanks.
    ExpectOk(AddValue(path, L"C:\\S\\dclcxGridRS16.bpl", L"ExpressQuantumGrid by Developer Express Inc."));
    EXPECT_EQ(GetValue(sub, L"C:\\S\\dclcxGridRS16.bpl").text, L"ExpressQuantumGrid by Developer Express Inc.");
}

TEST_F(Registry, AddKeepsExpandTypeAndRefusesNonText) {
    // The type has to stay REG_EXPAND_SZ, or %SystemRoot% would no longer be expanded for programs
    // that read the value. The variable must also be written back unexpanded.
    SetValue(sub, L"Path", L"%SystemRoot%", REG_EXPAND_SZ);
    ExpectOk(AddValue(path, L"Path", L"C:\\S\\BPL"));
    EXPECT_EQ(GetValue(sub, L"Path"), (Value{REG_EXPAND_SZ, L"%SystemRoot%;C:\\S\\BPL"}));

    SetDword(sub, L"Number", 7);
    ExpectError(AddValue(path, L"Number", L"x"), Exit_Registry);
    // The item "7" matches the number's decimal form, yet removal is refused because the value's
    // type is not text.
    ExpectError(RemoveValueItem(path, L"Number", L"7"), Exit_Registry);
    EXPECT_EQ(GetValue(sub, L"Number"), (Value{REG_DWORD, L"7"}));
}

TEST_F(Registry, DeleteIgnoresDataAndMissingThings) {
    SetValue(sub, L"OrnDEV", L"C:\\Suite");
    SetValue(sub, L"Other", L"keep");
    ExpectOk(DeleteValue(path, L"OrnDEV"));
    EXPECT_EQ(GetValue(sub, L"OrnDEV").type, (DWORD)REG_NONE);
    EXPECT_EQ(GetValue(sub, L"Other").text, L"keep");
    // On the command line the delete form still needs a data operand, but its content plays no
    // part: the stored data is "keep" and the value goes all the same.
    ExpectOk(regeditex::Run({L"-ud", path, L"Other", L"not its data"}));
    EXPECT_EQ(GetValue(sub, L"Other").type, (DWORD)REG_NONE);

    // The value is already gone. Deleting what is not there counts as success, so an uninstall can
    // be repeated.
    ExpectOk(DeleteValue(path, L"OrnDEV"));
    ExpectOk(DeleteValue(L"HKEY_CURRENT_USER\\" + kTestRoot + L"\\NoSuchKey", L"x"));
    // The call must not create the key in the course of looking for the value.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\NoSuchKey"));
}

TEST_F(Registry, RemoveKeepsOrderAndMissingChangesNothing) {
    SetValue(sub, L"Browsing Path", L"$(BDS)\\source;$(OrnDev)\\ExpressBars\\Sources\\;C:\\x", REG_EXPAND_SZ);
    // The item is found with its trailing backslash, which belongs to the text. The other items
    // keep their order and the value its type.
    ExpectOk(RemoveValueItem(path, L"Browsing Path", L"$(OrnDev)\\ExpressBars\\Sources\\"));
    EXPECT_EQ(GetValue(sub, L"Browsing Path"), (Value{REG_EXPAND_SZ, L"$(BDS)\\source;C:\\x"}));

    ExpectOk(RemoveValueItem(path, L"Browsing Path", L"C:\\not there"));
    EXPECT_EQ(GetValue(sub, L"Browsing Path").text, L"$(BDS)\\source;C:\\x");
    ExpectOk(RemoveValueItem(path, L"Missing", L"C:\\x"));
    EXPECT_EQ(GetValue(sub, L"Missing").type, (DWORD)REG_NONE);
    ExpectOk(RemoveValueItem(L"HKCU\\" + kTestRoot + L"\\NoSuchKey", L"v", L"x"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\NoSuchKey"));

    // Removing the only item leaves the value in place with empty text. The next addition then
    // starts the list afresh, without a leading semicolon.
    SetValue(sub, L"Single", L"C:\\x");
    ExpectOk(RemoveValueItem(path, L"Single", L"C:\\x"));
    EXPECT_EQ(GetValue(sub, L"Single"), (Value{REG_SZ, L""}));
    ExpectOk(AddValue(path, L"Single", L"C:\\y"));
    EXPECT_EQ(GetValue(sub, L"Single").text, L"C:\\y");
}

TEST_F(Registry, OnlyTheCurrentUsersRoot) {
    for (const wchar_t* root : {L"HKCU", L"hkcu", L"HKEY_CURRENT_USER", L"hkey_current_user", L"HKey_Current_User"}) {
        // The spelling itself is the item added. The final list therefore shows that all five
        // spellings reached the same value.
        ExpectOk(AddValue(std::wstring(root) + L"\\" + sub, L"v", root));
    }
    EXPECT_EQ(GetValue(sub, L"v").text, L"HKCU;hkcu;HKEY_CURRENT_USER;hkey_current_user;HKey_Current_User");

    // HKEY_CURRENT_USERX would pass a check that compared only the beginning of the root name. The
    // last two entries name no root at all.
    for (const wchar_t* key : {L"HKEY_LOCAL_MACHINE\\Software\\KestruneTest", L"HKLM\\Software\\KestruneTest",
                               L"HKEY_USERS\\.DEFAULT\\Software\\KestruneTest", L"HKEY_CURRENT_USERX\\Software",
                               L"Software\\KestruneTest", L""}) {
        // All three forms must refuse the root with the same exit code, before anything is
        // written.
        ExpectError(regeditex::Run({key, L"v", L"x"}), Exit_Root);
        ExpectError(regeditex::Run({L"-ud", key, L"v", L"x"}), Exit_Root);
        ExpectError(regeditex::Run({L"-uc", key, L"v", L"x"}), Exit_Root);
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\KestruneTest"));
}

TEST_F(Registry, WrongUsageIsAnErrorAndChangesNothing) {
    // The add form takes exactly three operands, and a flag form takes the flag and three more.
    // The row with C:\My and Suite is what a path with a blank becomes when its quotes are
    // missing; accepting it would store half a path.
    const Args calls[] = {
        {},
        {path, L"v"},
        {path, L"v", L"C:\\My", L"Suite"},
        {L"-ud", path, L"v"},
        {L"-uc", path, L"v", L"a", L"b"},
        {L"-ud"},
        {L"-UD", path, L"v", L"x"},  // the flag is lower case
        {L"-y", path, L"v", L"x"},  // -x escapes, -y is nothing
        {L"-x", L"-x", path, L"v", L"x"},
    };
    for (const Args& a : calls) ExpectError(regeditex::Run(a), Exit_Usage);
    // The fixture started with no key, so a single value here would come from one of the refused
    // calls.
    EXPECT_EQ(Snapshot().size(), 0u);
}

// A text with a NUL inside, stored with its own byte count.
void SetRawText(const std::wstring& sub, const std::wstring& name, const std::wstring& chars) {
    base::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, (const BYTE*)chars.data(),
                               (DWORD)(chars.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring RawText(const std::wstring& sub, const std::wstring& name) {
    base::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return L"<none>";
    wchar_t buf[256] = {};
    DWORD size = sizeof buf;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, (BYTE*)buf, &size) != ERROR_SUCCESS)
        return L"<none>";
    return std::wstring(buf, size / sizeof(wchar_t));
}

TEST_F(Registry, AnItemWithASemicolonIsRefused) {
    // The stored text begins with the very characters of the item, but as a list they are the two
    // items C:\R and D\Suite. An item with a semicolon could never be found again as one, so both
    // adding and removing refuse it.
    SetValue(sub, L"Search Path", L"C:\\R;D\\Suite;C:\\x");
    const Args calls[] = {
        {path, L"Search Path", L"C:\\R;D\\Suite"},
        {path, L"New", L"a;b"},
        {path, L"New", L";"},
        {L"-uc", path, L"Search Path", L"C:\\R;D\\Suite"},
        {L"-uc", path, L"Search Path", L"x;"},
    };
    for (const Args& a : calls) {
        Outcome o = regeditex::Run(a);
        ExpectError(o, Exit_Item);
        // The message has to show the semicolon in quotes, so that the reader learns which
        // character was refused.
        EXPECT_NE(o.message.find(L"\";\""), std::wstring::npos) << o.message;
    }
    EXPECT_EQ(GetValue(sub, L"Search Path").text, L"C:\\R;D\\Suite;C:\\x");
    EXPECT_EQ(GetValue(sub, L"New").type, (DWORD)REG_NONE);
    // The delete form takes no item: its data is ignored, whatever it holds.
    ExpectOk(regeditex::Run({L"-ud", path, L"Search Path", L"C:\\Temp;x"}));
    EXPECT_EQ(GetValue(sub, L"Search Path").type, (DWORD)REG_NONE);
}

TEST_F(Registry, TextWithANulInsideIsRefusedAsNoText) {
    // The explicit length of 4 is needed, because a string built from the bare literal would stop
    // at the first NUL. The data is x, NUL, y, NUL.
    const std::wstring held(L"x\0y\0", 4);
    SetRawText(sub, L"Path", held);
    ExpectError(AddValue(path, L"Path", L"z"), Exit_Registry);
    ExpectError(RemoveValueItem(path, L"Path", L"x"), Exit_Registry);
    // Reading only up to the first NUL and writing the result back would lose the y, so the bytes
    // must be exactly the same after both refusals.
    EXPECT_EQ(RawText(sub, L"Path"), held);

    // NULs only at the end are terminators, not data.
    SetRawText(sub, L"Ends", std::wstring(L"x\0\0\0", 4));
    ExpectOk(AddValue(path, L"Ends", L"z"));
    EXPECT_EQ(GetValue(sub, L"Ends"), (Value{REG_SZ, L"x;z"}));
    // Two bytes are stored here, the x alone. Reading must not depend on finding a NUL in the
    // data.
    SetRawText(sub, L"Bare", L"x");  // no terminator at all
    ExpectOk(RemoveValueItem(path, L"Bare", L"x"));
    EXPECT_EQ(GetValue(sub, L"Bare"), (Value{REG_SZ, L""}));
}

// The lock name must be equal whenever two calls mean the same value, or they would hold different
// locks and overwrite each other's change. Registry names ignore case, and a trailing backslash on
// the key does not matter either.
TEST(Lock, OneNamePerValueWhateverTheSpelling) {
    const std::wstring name = LockName(L"Software\\Embarcadero\\BDS\\9.0\\Library\\Win32", L"Search Path");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // In Windows, "Local\" puts the name in the namespace of the current session.
    EXPECT_EQ(name.rfind(L"Local\\Kestrune.RegeditEx.", 0), 0u) << name;
    EXPECT_EQ(LockName(L"SOFTWARE\\embarcadero\\BDS\\9.0\\library\\WIN32\\", L"search path"), name);
    EXPECT_NE(LockName(L"Software\\Embarcadero\\BDS\\9.0\\Library\\Win32", L"Browsing Path"), name);
    EXPECT_NE(LockName(L"Software\\Embarcadero\\BDS\\10.0\\Library\\Win32", L"Search Path"), name);
    // The boundary between key and value name counts.
    EXPECT_NE(LockName(L"a\\b", L"c"), LockName(L"a", L"b\\c"));
}

TEST(Operands, EscapedFormIsPrintableAsciiAndComesBackWhole) {
    for (const wchar_t* text : {L"", L"plain C:\\path\\x.bpl", L"say \"hi\" 100% `x`", L"한글 \u2603 电子", L"tab\there"}) {
        const std::wstring escaped = regeditex::EscapeOperand(text);
        // Without quotes, percent signs and characters outside ASCII, the escaped text is not
        // changed by argument splitting, variable expansion or the code page. Blanks are allowed,
        // so the operand may still need quotes around it.
        for (wchar_t c : escaped) EXPECT_TRUE(c >= L' ' && c <= L'~' && c != L'"' && c != L'%') << (int)c;
        std::wstring back;
        EXPECT_TRUE(regeditex::UnescapeOperand(escaped, back));
        EXPECT_EQ(back, text);
    }
    std::wstring out;
    // A backtick starts an escape. One that is cut short, or that has a G among its digits, is
    // refused instead of being taken as plain text.
    for (const wchar_t* bad : {L"`", L"`12", L"a`12G4"}) EXPECT_FALSE(regeditex::UnescapeOperand(bad, out)) << bad;
}

TEST_F(Registry, EscapedOperandsInEveryForm) {
    const std::wstring key = regeditex::EscapeOperand(path), name = regeditex::EscapeOperand(L"Desc \"q\"");
    ExpectOk(regeditex::Run({L"-x", key, name, regeditex::EscapeOperand(L"한글 \"x\"")}));
    EXPECT_EQ(GetValue(sub, L"Desc \"q\""), (Value{REG_SZ, L"한글 \"x\""}));
    // The flag -x comes first and applies to the operands of the form that follows. An empty
    // operand is valid in escaped form too.
    ExpectOk(regeditex::Run({L"-x", L"-ud", key, name, L""}));
    EXPECT_EQ(GetValue(sub, L"Desc \"q\"").type, (DWORD)REG_NONE);
    // A broken escape is reported as wrong usage, as is -x in the second place on the next line.
    ExpectError(regeditex::Run({L"-x", key, name, L"`zz"}), Exit_Usage);
    ExpectError(regeditex::Run({L"-ud", L"-x", key, name, L"x"}), Exit_Usage);
}

// The list goes from "a" to "a;b" and, with a removed, to "b". The delete form then drops the
// whole value although its data operand does not match.
TEST_F(Registry, RunDispatchesTheForms) {
    ExpectOk(regeditex::Run({path, L"Search Path", L"a"}));
    ExpectOk(regeditex::Run({path, L"Search Path", L"b"}));
    ExpectOk(regeditex::Run({L"-uc", path, L"Search Path", L"a"}));
    EXPECT_EQ(GetValue(sub, L"Search Path").text, L"b");
    ExpectOk(regeditex::Run({L"-ud", path, L"Search Path", L"zzz"}));
    EXPECT_EQ(GetValue(sub, L"Search Path").type, (DWORD)REG_NONE);
}

// ---------------------------------------------------------------------------
// The real tool, called by cmd.exe from batch files as the scripts call it

namespace {

std::wstring ExeDir() {
    wchar_t buf[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return base::FolderOf(std::wstring(buf, n));
}

// The outcome of one batch file. The lines hold standard output and standard error together, since
// both go to the same pipe.
struct ScriptRun {
    DWORD exitCode = 0;
    std::vector<std::wstring> lines;
};

class Scripts : public Registry {
protected:
    void SetUp() override {
        Registry::SetUp();
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        // The process ID keeps the folder apart from that of another test process.
        dir = std::wstring(tmp) + L"KestruneRegeditExTest" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs
        // and cleans up.
        ASSERT_TRUE(::CopyFileW((ExeDir() + L"RegeditEx.exe").c_str(), (dir + L"RegeditEx.exe").c_str(), FALSE))
            << "RegeditEx.exe beside the test program";
    }
    void TearDown() override {
        // RemoveDirectoryW removes only an empty folder, so each file a test creates has to be in
        // this list. A new script name must be added here.
        for (const wchar_t* f :
             {L"RegeditEx.exe", L"install.bat", L"uninstall.bat", L"edge.bat", L"add0.bat", L"add1.bat", L"add2.bat"})
            ::DeleteFileW((dir + f).c_str());
        ::RemoveDirectoryW(dir.c_str());
        Registry::TearDown();
    }

    // Writes the lines as the program writes its scripts (code page 936, CR LF,
    // no line end after the last) and runs them in a hidden console with the
    // folder as current folder. Standard input stays open and silent: a tool
    // that waited for input would hang here and time out.
    ScriptRun RunScript(const std::wstring& name, const std::vector<std::wstring>& lines) {
        std::wstring text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
        base::WriteFileBytes(dir + name, base::FromWide(text, 936));

        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        base::UniqueHandle outRead, outWrite, inRead, inWrite;
        EXPECT_TRUE(::CreatePipe(outRead.put(), outWrite.put(), &sa, 0));
        EXPECT_TRUE(::CreatePipe(inRead.put(), inWrite.put(), &sa, 0));
        ::SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);

        wchar_t sys[MAX_PATH];
        ::GetSystemDirectoryW(sys, MAX_PATH);
        std::wstring cmd = std::wstring(sys) + L"\\cmd.exe";
        std::wstring commandLine = L"cmd.exe /c " + name;
        STARTUPINFOW si{sizeof si};
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead.get();
        si.hStdOutput = outWrite.get();
        si.hStdError = outWrite.get();
        PROCESS_INFORMATION pi{};
        ScriptRun run;
        if (!::CreateProcessW(cmd.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                              dir.c_str(), &si, &pi)) {
            ADD_FAILURE() << "cmd.exe did not start: " << ::GetLastError();
            return run;
        }
        base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
        outWrite.reset();
        inRead.reset();

        std::string bytes;
        std::thread reader([&] {
            char buf[4096];
            DWORD n = 0;
            while (::ReadFile(outRead.get(), buf, sizeof buf, &n, nullptr) && n) bytes.append(buf, n);
        });
        if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "script did not end";
            ::TerminateProcess(process.get(), 1);
        }
        reader.join();
        ::GetExitCodeProcess(process.get(), &run.exitCode);
        // The tool writes in the ANSI code page, as the main program reads it.
        run.lines = base::SplitLines(base::ToWide(bytes, CP_ACP));
        return run;
    }

    std::wstring dir;  // the scripts' working folder, the tool beside them
};

size_t CountErrorLines(const std::vector<std::wstring>& lines) {
    size_t n = 0;
    for (auto& l : lines)
        if (base::LowerAscii(l).find(L"error") != std::wstring::npos) ++n;
    return n;
}

// The install or uninstall script of our test IDE, line by line as the
// templates write them (package list shortened).
std::vector<std::wstring> SuiteScript(bool uninstall, const std::wstring& devPath, const std::wstring& searchLeaf) {
    // Opens a quote that it does not close; packages, env and lib each add the closing one.
    // %VerNum% stays as it is for cmd.exe to replace.
    const std::wstring base = L"\"HKEY_CURRENT_USER\\Software\\KestruneTest\\BDS\\%VerNum%";
    const std::wstring packages = base + L"\\Known Packages\"";
    const std::wstring env = base + L"\\Environment Variables\"";
    const std::wstring lib = base + L"\\Library\\Win32\"";
    // For an install both prefixes are the plain add form. For an uninstall the values that belong
    // to the suite alone are deleted whole with -ud, while the shared lists lose one item for each
    // -uc call.
    const std::wstring del = uninstall ? L"RegeditEx -ud " : L"RegeditEx ";
    const std::wstring rem = uninstall ? L"RegeditEx -uc " : L"RegeditEx ";
    // DevPath holds its own quotes and the other paths are built around it. For C:\My Suite,
    // BplOutPath becomes ""C:\My Suite"\Library\RS16\Win32\BPL", and "%BplOutPath%" then starts
    // with three quotes, which keeps the blank. The Browsing Path lines leave their quote open, so
    // the item runs to the end of the line. The uninstall passes %cd% for OrnDEV, which does no
    // harm because -ud ignores the data.
    std::vector<std::wstring> s = {
        L"@echo off",
        L"Set Ver=RS16",
        L"Set VerNum=9.0",
        L"Set DevPath=\"" + devPath + L"\"",
        L"",
        L"set SearchPath=\"%DevPath%\\Library\\%Ver%\\Win32\\" + searchLeaf + L"\"",
        L"set LibOutPath=\"%DevPath%\\Library\\%Ver%\\Win32\\DCP\"",
        L"set BplOutPath=\"%DevPath%\\Library\\%Ver%\\Win32\\BPL\"",
        L"",
        del + packages + L" \"%BplOutPath%\\dclcxLibrary%Ver%.bpl\""
                         L" \"Express Cross Platform Library by Developer Express Inc.\"",
        del + packages + L" \"%BplOutPath%\\dxSkinDarkRoom%Ver%.bpl\""
                         L" \"ExpressSkins - Darkroom Skin by Developer Express Inc.\"",
        L"echo Position:10",
        L"",
        // The install passes the suite folder with its own quotes only.
        del + env + (uninstall ? L" \"OrnDEV\" \"%cd%\"" : L" \"OrnDEV\" %DevPath%"),
        rem + env + L" \"Path\" \"%BplOutPath%\"",
        rem + lib + L" \"Search Path\" \"%BplOutPath%\"",
        L"echo Position:80",
        rem + lib + L" \"Search Path\" \"%LibOutPath%\"",
        rem + lib + L" \"Search Path\" \"%SearchPath%\"",
        rem + lib + L" \"Browsing Path\" \"$(OrnDev)\\ExpressBars\\Sources\\",
        rem + lib + L" \"Browsing Path\" \"$(OrnDev)\\ExpressGDI+ Library\\Sources\\",
        L"echo Position:100",
        uninstall ? L"echo 卸载完毕！。" : L"echo 安装完毕，享受吧！。",
    };
    return s;
}

struct SuiteCase {
    // Without a trailing backslash, since the script and the test both append \Library to it.
    const wchar_t* devPath;
    const wchar_t* searchLeaf;  // "DCP" for Delphi 7: the same folder twice
};

void PrintTo(const SuiteCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::wstring(c.devPath) + L" " + c.searchLeaf);
}

// Scripts already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in Test a second time.
class SuiteScripts : public Scripts, public ::testing::WithParamInterface<SuiteCase> {};

}  // namespace

TEST_P(SuiteScripts, InstallThenUninstallLeavesTheRegistryAsBefore) {
    const std::wstring dev = GetParam().devPath;
    const std::wstring leaf = GetParam().searchLeaf;
    const std::wstring bds = kTestRoot + L"\\BDS\\9.0";
    const std::wstring out = dev + L"\\Library\\RS16\\Win32\\";
    // What the IDE and the user had: their own packages and paths, one of
    // them the very folder the suite adds.
    SetValue(bds + L"\\Known Packages", L"$(BDS)\\bin\\dclstd160.bpl", L"Embarcadero Standard Components");
    SetValue(bds + L"\\Environment Variables", L"Path", L"C:\\Tools", REG_EXPAND_SZ);
    // The suite's BPL folder is already in the middle of the list. The install appends a second
    // copy and the uninstall has to take that one, not the user's.
    SetValue(bds + L"\\Library\\Win32", L"Search Path",
             L"$(BDSLIB)\\$(Platform)\\release;" + out + L"BPL;$(BDSUSERDIR)\\Imports");
    SetValue(bds + L"\\Library\\Win32", L"Browsing Path", L"$(BDS)\\SOURCE\\VCL");
    // Holds type and text of every value below the test root, so the comparison at the end also
    // notices a changed type or a value left behind.
    const auto before = Snapshot();

    ScriptRun install = RunScript(L"install.bat", SuiteScript(false, dev, leaf));
    EXPECT_EQ(install.exitCode, 0u);
    // Only the script's own echo lines appear, which shows that each call of the tool was silent.
    EXPECT_EQ(install.lines,
              (std::vector<std::wstring>{L"Position:10", L"Position:80", L"Position:100", L"安装完毕，享受吧！。"}));

    EXPECT_EQ(GetValue(bds + L"\\Known Packages", out + L"BPL\\dclcxLibraryRS16.bpl"),
              (Value{REG_SZ, L"Express Cross Platform Library by Developer Express Inc."}));
    EXPECT_EQ(GetValue(bds + L"\\Known Packages", out + L"BPL\\dxSkinDarkRoomRS16.bpl").text,
              L"ExpressSkins - Darkroom Skin by Developer Express Inc.");
    // The folder arrives without the quotes that DevPath carries in the script.
    EXPECT_EQ(GetValue(bds + L"\\Environment Variables", L"OrnDEV"), (Value{REG_SZ, dev}));
    EXPECT_EQ(GetValue(bds + L"\\Environment Variables", L"Path"),
              (Value{REG_EXPAND_SZ, L"C:\\Tools;" + out + L"BPL"}));
    // With the leaf DCP the list ends in the same folder twice. The uninstall has two calls for
    // it, and each takes one copy.
    EXPECT_EQ(GetValue(bds + L"\\Library\\Win32", L"Search Path").text,
              L"$(BDSLIB)\\$(Platform)\\release;" + out + L"BPL;$(BDSUSERDIR)\\Imports;" + out + L"BPL;" + out +
                  L"DCP;" + out + leaf);
    EXPECT_EQ(GetValue(bds + L"\\Library\\Win32", L"Browsing Path").text,
              L"$(BDS)\\SOURCE\\VCL;$(OrnDev)\\ExpressBars\\Sources\\;$(OrnDev)\\ExpressGDI+ Library\\Sources\\");

    ScriptRun uninstall = RunScript(L"uninstall.bat", SuiteScript(true, dev, leaf));
    EXPECT_EQ(uninstall.exitCode, 0u);
    EXPECT_EQ(uninstall.lines, (std::vector<std::wstring>{L"Position:10", L"Position:80", L"Position:100", L"卸载完毕！。"}));
    EXPECT_EQ(Snapshot(), before);
}

// A plain folder, one with a blank, and one with a blank and Chinese characters that must come
// through the script's code page unharmed.
INSTANTIATE_TEST_SUITE_P(Suites, SuiteScripts,
                         ::testing::Values(SuiteCase{L"C:\\Suite", L"DCU"}, SuiteCase{L"C:\\My Suite", L"DCU"},
                                           SuiteCase{L"D:\\中文 套件", L"DCP"}));

TEST_F(Scripts, ConcurrentScriptsLoseNoItem) {
    // Three scripts add 40 items each to one value, all at once.
    const std::wstring key = L"\"HKEY_CURRENT_USER\\Software\\KestruneTest\\Shared\\Library\"";
    // Each call reads the list, adds an item and writes it back. Without a lock around all three
    // steps, two calls could start from the same text and the later write would drop the other's
    // item.
    constexpr int kScripts = 3, kItems = 40;
    // Sized before the threads start, so each thread fills its own element and the vector never
    // moves.
    std::vector<ScriptRun> runs(kScripts);
    std::vector<std::thread> threads;
    for (int s = 0; s < kScripts; ++s) {
        std::vector<std::wstring> lines = {L"@echo off"};
        for (int i = 0; i < kItems; ++i)
            lines.push_back(L"RegeditEx " + key + L" \"Search Path\" \"C:\\s" + std::to_wstring(s) + L"\\" +
                            std::to_wstring(i) + L"\"");
        lines.push_back(L"echo done");
        // The number and the lines are captured by copy, because they change or end with the loop
        // pass while the thread still runs. The names add0.bat to add2.bat are the ones TearDown
        // deletes, so a larger kScripts needs more names there.
        threads.emplace_back([this, s, lines, &runs] { runs[s] = RunScript(L"add" + std::to_wstring(s) + L".bat", lines); });
    }
    for (auto& t : threads) t.join();
    for (const ScriptRun& r : runs) EXPECT_EQ(r.lines, (std::vector<std::wstring>{L"done"}));

    const std::vector<std::wstring> items = SplitList(GetValue(kTestRoot + L"\\Shared\\Library", L"Search Path").text);
    EXPECT_EQ(items.size(), (size_t)(kScripts * kItems));
    // Each script's items are all there, in the order it added them.
    for (int s = 0; s < kScripts; ++s) {
        const std::wstring prefix = L"C:\\s" + std::to_wstring(s) + L"\\";
        std::vector<std::wstring> own;
        for (const auto& item : items)
            if (item.rfind(prefix, 0) == 0) own.push_back(item.substr(prefix.size()));
        std::vector<std::wstring> expected;
        for (int i = 0; i < kItems; ++i) expected.push_back(std::to_wstring(i));
        EXPECT_EQ(own, expected) << "script " << s;
    }
}

TEST_F(Scripts, ACallWaitsWhileTheValueIsHeldElsewhere) {
    const std::wstring lib = kTestRoot + L"\\Held\\Library";
    SetValue(lib, L"Search Path", L"a");
    base::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, LockName(lib, L"Search Path").c_str()));
    ASSERT_TRUE(mutex);
    std::wstring line = L"\"" + dir + L"RegeditEx.exe\" \"HKCU\\" + lib + L"\" \"Search Path\" z";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, dir.c_str(),
                                 &si, &pi));
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // It cannot finish while we hold the value; a call takes some milliseconds.
    EXPECT_EQ(::WaitForSingleObject(process.get(), 2000), (DWORD)WAIT_TIMEOUT) << "the call did not wait";
    SetValue(lib, L"Search Path", L"a;b");  // our own change, made under the lock
    ASSERT_TRUE(::ReleaseMutex(mutex.get()));
    ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(GetValue(lib, L"Search Path").text, L"a;b;z");
}

TEST_F(Registry, AHolderThatDiedDoesNotBlock) {
    // The handle is not closed, so the mutex object outlives the thread. The next wait on it
    // reports WAIT_ABANDONED, which also grants ownership, and AddValue must go on as after a
    // normal wait.
    std::thread([&] {
        // Taken and never released: the mutex is abandoned when the thread ends.
        ::CreateMutexW(nullptr, TRUE, LockName(sub, L"Search Path").c_str());
    }).join();
    ExpectOk(AddValue(path, L"Search Path", L"x"));
    EXPECT_EQ(GetValue(sub, L"Search Path").text, L"x");
}

TEST_F(Scripts, ErrorsAndMisses) {
    const std::wstring key = L"\"HKEY_CURRENT_USER\\Software\\KestruneTest\\Edge\"";
    // The stored text differs from the %cd% that the script passes with -ud, and the value must be
    // deleted nevertheless.
    SetValue(kTestRoot + L"\\Edge", L"OrnDEV", L"C:\\Somewhere else");
    ScriptRun run = RunScript(L"edge.bat", {
        L"@echo off",
        L"Set DevPath=\"C:\\My Suite\"",
        L"RegeditEx -ud " + key + L" \"Missing\" \"%cd%\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx -ud \"HKEY_CURRENT_USER\\Software\\KestruneTest\\NoSuchKey\" \"x\" \"%cd%\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx -uc " + key + L" \"Missing\" \"C:\\x\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx -ud " + key + L" \"OrnDEV\" \"%cd%\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx " + key + L" \"OnlyTwo\"",
        L"echo rc=%errorlevel%",
        // "%DevPath%" in quotes: the folder's blank separates, four operands.
        L"RegeditEx " + key + L" \"OrnDEV\" \"%DevPath%\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx \"HKEY_LOCAL_MACHINE\\Software\\KestruneTest\" \"v\" \"x\"",
        L"echo rc=%errorlevel%",
        L"RegeditEx -uc \"HKLM\\Software\\KestruneTest\" \"v\" \"x\"",
        L"echo rc=%errorlevel%",
        L"echo done",
    });
    // Four successful calls print only their rc line. Four refused calls print an error line and
    // an rc line each, and the final echo adds one: 4 + 8 + 1 = 13.
    ASSERT_EQ(run.lines.size(), 13u);
    EXPECT_EQ(run.lines[0], L"rc=0");
    EXPECT_EQ(run.lines[1], L"rc=0");
    EXPECT_EQ(run.lines[2], L"rc=0");
    EXPECT_EQ(run.lines[3], L"rc=0");
    // The indexes of the error lines; the rc line of the same call follows each. Only a result
    // other than 0 is required here, while the exact codes are checked in the tests that call Run.
    for (size_t i : {4u, 6u, 8u, 10u}) {
        EXPECT_EQ(CountErrorLines({run.lines[i]}), 1u) << run.lines[i];
        EXPECT_NE(run.lines[i + 1], L"rc=0") << run.lines[i];
        EXPECT_EQ(run.lines[i + 1].rfind(L"rc=", 0), 0u) << run.lines[i + 1];
    }
    EXPECT_EQ(run.lines[12], L"done");
    // The value was deleted by the fourth call. The later call with four operands must not bring
    // it back with half of the folder's path.
    EXPECT_EQ(GetValue(kTestRoot + L"\\Edge", L"OrnDEV").type, (DWORD)REG_NONE);
    EXPECT_EQ(GetValue(kTestRoot + L"\\Edge", L"OnlyTwo").type, (DWORD)REG_NONE);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestRoot + L"\\NoSuchKey"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\KestruneTest"));
}
