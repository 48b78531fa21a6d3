// The change list: registry calls played on a picture of the keys, held
// against what the registry edit tool does with the same calls; the list's
// places of list items; the read-back; the script reader.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/Text.h"
#include "regeditex/RegeditExCore.h"
#include "registry/ChangeList.h"
#include "scripts/ScriptCalls.h"

using reg::RegistryCall;

namespace {

// The same key in two spellings: kRoot is relative to HKEY_CURRENT_USER, as Put and ReadBack take
// it, and kKey names the root, as a RegistryCall does. The tests write to the real registry, so
// whatever they write has to stay below this key for Clear to remove it.
const std::wstring kRoot = L"Software\\KestruneChangeListTest";
const std::wstring kKey = L"HKEY_CURRENT_USER\\" + kRoot;

// The results are ignored, so it may run when the key is not there.
void Clear() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str()), ::RegDeleteKeyW(HKEY_CURRENT_USER, kRoot.c_str()); }

// A failed ASSERT in here leaves only Put; the calling test is marked as failed but runs on.
void Put(const std::wstring& key, const std::wstring& name, const reg::RegValue& value) {
    ASSERT_EQ(reg::LiveRegistry().Write(key, name, value), ERROR_SUCCESS);
}

// Spells a call as the words of the tool's command line: the switch first, if the form has one,
// then key, name and data. Add has no switch. The data goes along even when empty, so deleting
// Expand gives -ud, the key, Expand and an empty word.
std::vector<std::wstring> ToolArgs(const RegistryCall& c) {
    std::vector<std::wstring> args;
    if (c.form == RegistryCall::Delete) args.push_back(L"-ud");
    if (c.form == RegistryCall::RemoveItem) args.push_back(L"-uc");
    args.insert(args.end(), {c.keyPath, c.name, c.data});
    return args;
}

}  // namespace

// Each call played on a picture, then done by the tool itself: the picture
// is what the registry then holds, and a call the tool refuses is refused.
TEST(ChangeList, PictureIsWhatTheToolDoes) {
    struct Case {
        const char* what;
        RegistryCall call;
        bool refused;
    };
    const DWORD number = 7;
    const Case cases[] = {
        {"add to a missing key", {RegistryCall::Add, kKey + L"\\New\\Deeper", L"Path", L"C:\\a"}, false},
        {"add to a list", {RegistryCall::Add, kKey + L"\\Lists", L"Search Path", L"C:\\b"}, false},
        {"add keeps REG_EXPAND_SZ", {RegistryCall::Add, kKey + L"\\Lists", L"Expand", L"%X%\\c"}, false},
        {"add to an empty text", {RegistryCall::Add, kKey + L"\\Lists", L"Empty", L"C:\\d"}, false},
        {"remove the last equal item, case ignored", {RegistryCall::RemoveItem, kKey + L"\\Lists", L"Search Path", L"c:\\A"}, false},
        {"remove an item the list lacks", {RegistryCall::RemoveItem, kKey + L"\\Lists", L"Search Path", L"C:\\zz"}, false},
        {"remove from a missing key", {RegistryCall::RemoveItem, kKey + L"\\None", L"Path", L"C:\\a"}, false},
        {"delete a value", {RegistryCall::Delete, kKey + L"\\Lists", L"Expand", L""}, false},
        {"delete a missing value", {RegistryCall::Delete, kKey + L"\\Lists", L"Gone", L""}, false},
        {"remove the only item", {RegistryCall::RemoveItem, kKey + L"\\Lists", L"One", L"C:\\ONE"}, false},
        {"a number is no list", {RegistryCall::Add, kKey + L"\\Lists", L"Number", L"C:\\e"}, true},
        {"a text with a NUL inside is no list", {RegistryCall::RemoveItem, kKey + L"\\Lists", L"Nul", L"C:\\a"}, true},
        {"text with trailing NULs is a list", {RegistryCall::Add, kKey + L"\\Lists", L"Trailing", L"C:\\b"}, false},
        {"an item holding the separator", {RegistryCall::Add, kKey + L"\\Lists", L"Search Path", L"C:\\f;C:\\g"}, true},
        {"another root", {RegistryCall::Add, L"HKEY_LOCAL_MACHINE\\" + kRoot, L"Path", L"C:\\a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        Put(kRoot + L"\\Lists", L"Search Path", reg::TextValue(L"C:\\a;C:\\x;C:\\A"));
        Put(kRoot + L"\\Lists", L"Expand", reg::TextValue(L"%BDS%\\lib", REG_EXPAND_SZ));
        Put(kRoot + L"\\Lists", L"Empty", reg::TextValue(L""));
        Put(kRoot + L"\\Lists", L"Number", {REG_DWORD, std::vector<BYTE>((BYTE*)&number, (BYTE*)&number + 4)});
        Put(kRoot + L"\\Lists", L"One", reg::TextValue(L"C:\\one"));
        const wchar_t nul[] = L"C:\\a\0C:\\b", trailing[] = L"C:\\a\0\0";
        Put(kRoot + L"\\Lists", L"Nul", {REG_SZ, std::vector<BYTE>((const BYTE*)nul, (const BYTE*)nul + sizeof nul)});
        Put(kRoot + L"\\Lists", L"Trailing",
            {REG_SZ, std::vector<BYTE>((const BYTE*)trailing, (const BYTE*)trailing + sizeof trailing)});

        reg::RegistryPicture picture;
        std::wstring error;
        EXPECT_EQ(reg::ApplyCall(picture, c.call, error), !c.refused) << base::FromWide(error, CP_UTF8);
        EXPECT_EQ(regeditex::Run(ToolArgs(c.call)).exitCode != 0, c.refused);
        const std::vector<std::wstring> faults = reg::ReadBack(picture, kRoot);
        EXPECT_TRUE(faults.empty()) << base::FromWide(faults.empty() ? L"" : faults[0], CP_UTF8);
    }
    Clear();
}

TEST(ChangeList, NamesKeysValuesAndItemsInTheirPlaces) {
    Clear();
    Put(kRoot + L"\\Lists", L"Search Path", reg::TextValue(L"C:\\a;C:\\b;C:\\c"));
    Put(kRoot + L"\\Lists", L"OrnDEV", reg::TextValue(L"C:\\mine"));
    reg::RegistryPicture picture;
    std::wstring error;
    for (const RegistryCall& call : {RegistryCall{RegistryCall::RemoveItem, kKey + L"\\Lists", L"Search Path", L"C:\\b"},
                                     RegistryCall{RegistryCall::Add, kKey + L"\\Lists", L"Search Path", L"C:\\d"},
                                     RegistryCall{RegistryCall::Delete, kKey + L"\\Lists", L"OrnDEV", L""},
                                     RegistryCall{RegistryCall::Add, kKey + L"\\Made", L"Path", L"C:\\e"}})
        ASSERT_TRUE(reg::ApplyCall(picture, call, error));
    // Outside the scope: not in the list.
    picture.Write(L"Software\\KestruneOther", L"X", reg::TextValue(L"y"));

    const reg::ChangeList list = reg::ChangesOf(picture, kRoot);
    ASSERT_EQ(list.keys.size(), 2u);
    EXPECT_EQ(list.ValueCount(), 3u);
    const reg::KeyChanges& lists = list.keys[0];
    EXPECT_EQ(lists.key, kRoot + L"\\Lists");
    EXPECT_EQ(lists.existence, reg::KeyChanges::Existence::Kept);
    ASSERT_EQ(lists.values.size(), 2u);
    const reg::ValueChange& orn = lists.values[0].name == L"OrnDEV" ? lists.values[0] : lists.values[1];
    const reg::ValueChange& path = lists.values[0].name == L"OrnDEV" ? lists.values[1] : lists.values[0];
    EXPECT_TRUE(orn.existedBefore);
    EXPECT_FALSE(orn.existsAfter);
    EXPECT_EQ(reg::TextOf(orn.before), L"C:\\mine");
    ASSERT_EQ(path.items.size(), 2u);
    EXPECT_FALSE(path.items[0].added);
    EXPECT_EQ(path.items[0].index, 1u);
    EXPECT_EQ(path.items[0].item, L"C:\\b");
    EXPECT_TRUE(path.items[1].added);
    EXPECT_EQ(path.items[1].index, 2u);
    EXPECT_EQ(path.items[1].item, L"C:\\d");
    EXPECT_EQ(list.keys[1].key, kRoot + L"\\Made");
    EXPECT_EQ(list.keys[1].existence, reg::KeyChanges::Existence::Created);

    EXPECT_EQ(reg::ChangeLines(list),
              (std::vector<std::wstring>{L"[" + kKey + L"\\Lists]", L"  - \"OrnDEV\" = REG_SZ \"C:\\mine\"",
                                         L"  * \"Search Path\" 第2项移去 \"C:\\b\"",
                                         L"  * \"Search Path\" 第3项加入 \"C:\\d\"", L"[" + kKey + L"\\Made]（新建此键）",
                                         L"  + \"Path\" = REG_SZ \"C:\\e\""}));
    EXPECT_EQ(reg::ChangeSummary(list, kRoot), L"2个键中的3个值（Lists 2个值，Made 1个值（新建此键））");

    // Nothing written: the read-back finds the registry as it was, not as planned.
    const std::vector<std::wstring> faults = reg::ReadBack(picture, kRoot);
    std::wstring all;
    for (const auto& f : faults) all += f + L"\n";
    EXPECT_EQ(faults.size(), 3u) << base::FromWide(all, CP_UTF8);
    const std::wstring pieces[] = {L"的值\"OrnDEV\"应已删除，实际为REG_SZ \"C:\\mine\"",
                                   L"的值\"Search Path\"应为REG_SZ \"C:\\a;C:\\c;C:\\d\"",
                                   L"键" + kKey + L"\\Made应存在，实际不存在"};
    for (const std::wstring& piece : pieces)
        EXPECT_NE(all.find(piece), std::wstring::npos) << base::FromWide(piece, CP_UTF8);
    Clear();
}

// A picture over another (a test's registry, a picture over nothing):
// read from it when first touched, read back from it, and it is never
// written; what the one above deletes hides what lies below it there.
TEST(ChangeList, APictureReadsFromAndReadsBackFromTheRegistryBelowIt) {
    reg::RegistryPicture below{nullptr};
    EXPECT_FALSE(below.KeyExists(kRoot));
    below.Write(kRoot + L"\\Lists", L"Search Path", reg::TextValue(L"C:\\a"));
    below.Write(kRoot + L"\\Old\\Deeper", L"Path", reg::TextValue(L"C:\\old"));

    reg::RegistryPicture above(&below);
    std::wstring error;
    for (const RegistryCall& call : {RegistryCall{RegistryCall::Add, kKey + L"\\Lists", L"Search Path", L"C:\\b"},
                                     RegistryCall{RegistryCall::Add, kKey + L"\\Made", L"Path", L"C:\\c"}})
        ASSERT_TRUE(reg::ApplyCall(above, call, error)) << base::FromWide(error, CP_UTF8);
    above.DeleteTree(kRoot + L"\\Old");
    // Below the deleted key nothing is left, though it was never touched before.
    EXPECT_FALSE(above.KeyExists(kRoot + L"\\Old\\Deeper"));
    reg::KeyContents root;
    ASSERT_TRUE(above.ReadKey(kRoot, root));
    EXPECT_EQ(root.subkeys, (std::vector<std::wstring>{L"Lists", L"Made"}));

    EXPECT_EQ(reg::ChangeLines(reg::ChangesOf(above, kRoot)),
              (std::vector<std::wstring>{L"[" + kKey + L"\\Lists]", L"  * \"Search Path\" 第2项加入 \"C:\\b\"",
                                         L"[" + kKey + L"\\Made]（新建此键）", L"  + \"Path\" = REG_SZ \"C:\\c\"",
                                         L"[" + kKey + L"\\Old]（删除此键）", L"[" + kKey + L"\\Old\\Deeper]（删除此键）",
                                         L"  - \"Path\" = REG_SZ \"C:\\old\""}));
    // Nothing of it went below.
    reg::RegValue path;
    EXPECT_TRUE(below.Read(kRoot + L"\\Lists", L"Search Path", path));
    EXPECT_EQ(reg::TextOf(path), L"C:\\a");
    EXPECT_FALSE(below.KeyExists(kRoot + L"\\Made"));
    EXPECT_TRUE(below.KeyExists(kRoot + L"\\Old\\Deeper"));
    EXPECT_EQ(reg::ReadBack(above, kRoot).size(), 4u) << "read back from below, where nothing was done";
    // Done below as planned: nothing differs.
    ASSERT_TRUE(reg::ApplyCall(below, {RegistryCall::Add, kKey + L"\\Lists", L"Search Path", L"C:\\b"}, error));
    ASSERT_TRUE(reg::ApplyCall(below, {RegistryCall::Add, kKey + L"\\Made", L"Path", L"C:\\c"}, error));
    below.DeleteTree(kRoot + L"\\Old");
    const std::vector<std::wstring> faults = reg::ReadBack(above, kRoot);
    EXPECT_TRUE(faults.empty()) << base::FromWide(faults.empty() ? L"" : faults[0], CP_UTF8);
    EXPECT_FALSE(reg::KeyExists(HKEY_CURRENT_USER, kRoot)) << "the current user's registry was touched";
}

TEST(ChangeList, ScriptReaderFollowsTheCommandProcessor) {
    const std::wstring script =
        L"@echo off\r\n"
        L"setlocal DisableDelayedExpansion\r\n"
        L"rem 注释\r\n"
        L"Set DevPath=\"C:\\My 100%% Suite\"\r\n"
        L"set \"Bpl=C:\\s\\BPL\"\r\n"
        L"echo Position:10\r\n"
        L"RegeditEx \"HKEY_CURRENT_USER\\K\\Known Packages\" \"%Bpl%\\dclA.bpl\" \"A by Developer Express Inc.\"\r\n"
        L"RegeditEx \"HKEY_CURRENT_USER\\K\\Environment Variables\" \"OrnDEV\" %DevPath%\r\n"
        L"RegeditEx -ud \"HKEY_CURRENT_USER\\K\\Environment Variables\" \"OrnDEV\" \"%cd%\"\r\n"
        L"  RegeditEx -uc \"HKEY_CURRENT_USER\\K\\Library\" \"Browsing Path\" \"$(OrnDev)\\Express Bars\\Sources\\\r\n"
        L"RegeditEx \"HKEY_CURRENT_USER\\K\\Library\" \"Path\" \"%Undefined%x\"\r\n";
    std::vector<RegistryCall> calls;
    std::wstring error;
    ASSERT_TRUE(ReadRegistryCalls(script, L"C:\\temp", calls, error)) << base::FromWide(error, CP_UTF8);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].keyPath, L"HKEY_CURRENT_USER\\K\\Known Packages");
    EXPECT_EQ(calls[0].name, L"C:\\s\\BPL\\dclA.bpl");
    EXPECT_EQ(calls[1].data, L"C:\\My 100% Suite");
    EXPECT_EQ(calls[2].form, RegistryCall::Delete);
    EXPECT_EQ(calls[2].data, L"C:\\temp");
    EXPECT_EQ(calls[3].form, RegistryCall::RemoveItem);
    EXPECT_EQ(calls[3].data, L"$(OrnDev)\\Express Bars\\Sources\\");
    EXPECT_EQ(calls[4].data, L"x");

    // What it cannot foresee it refuses, naming the line.
    for (const wchar_t* line : {L"if exist x RegeditEx \"HKCU\\K\" \"a\" \"b\"", L"RegeditEx \"HKCU\\K\" \"a\"",
                                L"call other.bat"}) {
        std::vector<RegistryCall> none;
        EXPECT_FALSE(ReadRegistryCalls(std::wstring(L"@echo off\r\n") + line + L"\r\n", L"C:\\temp", none, error));
        EXPECT_NE(error.find(L"第2行"), std::wstring::npos) << base::FromWide(error, CP_UTF8);
    }
}
