// The install note on its own: written, read back and checked against what
// the caller says it may name, with no IDE behind it.
#include <gtest/gtest.h>

#include <windows.h>

#include "keptstate/InstallNote.h"

namespace {

const std::wstring kVersion = L"kt-note";

// Builds the scope the note is checked against. The lambda captures by value because it outlives
// this call; for the counter that copies only the pointer, so the caller's int must live as long
// as the scope.
NoteScope Scope(const std::wstring& copiesFolder, int* asked = nullptr) {
    NoteScope s;
    s.keys = {L"Library", L"Library\\Win32"};
    s.values = {{L"Library\\Win32", L"Search Path"}};
    s.copiesFolder = [=] {
        if (asked) ++*asked;
        return copiesFolder;
    };
    return s;
}

TEST(InstallNote, WhatIsWrittenIsReadBackAndCheckedAgainstTheScopeGiven) {
    // A run that stopped at a failed ASSERT never reaches the Discard at the end, so a leftover
    // note is removed here first.
    InstallNote::Discard(kVersion);
    std::wstring error, problem;
    int asked = 0;
    EXPECT_EQ(InstallNote::Check(kVersion, Scope(L"C:\\p64\\"), problem), InstallNote::State::None);

    NotedBefore before;
    before.absentKeys = {L"Library\\Win32"};
    before.absentValues = {{L"Library\\Win32", L"Search Path"}};
    before.ornDev = reg::TextValue(L"D:\\Mine");
    ASSERT_TRUE(InstallNote::WriteBefore(kVersion, before, error));
    EXPECT_EQ(InstallNote::Check(kVersion, Scope(L"C:\\p64\\", &asked), problem), InstallNote::State::Valid);
    EXPECT_EQ(asked, 0) << "no copy noted: the folder is not looked for";
    const NotedBefore back = InstallNote::ReadBefore(kVersion);
    EXPECT_EQ(back.absentKeys, before.absentKeys);
    EXPECT_EQ(back.absentValues, before.absentValues);
    ASSERT_TRUE(back.ornDev.has_value());
    EXPECT_EQ(reg::TextOf(*back.ornDev), L"D:\\Mine");

    NotedInstall registered;
    registered.suite = L"C:\\kt\\Suite\\";
    registered.listed = true;
    registered.known = {L"C:\\kt\\Suite\\Library\\a.bpl"};
    registered.items = {{L"Library\\Win32", L"Search Path", L"$(OrnDev)\\Lib"}};
    registered.copies = {{L"C:\\p64\\a.bpl", L"0123456789abcdef-10"}};
    ASSERT_TRUE(InstallNote::WriteInstalled(kVersion, registered, Scope(L"C:\\p64\\"), error));
    EXPECT_EQ(InstallNote::Check(kVersion, Scope(L"C:\\p64\\", &asked), problem), InstallNote::State::Valid);
    // One noted copy is enough to have the folder looked up, once. WriteInstalled got a scope
    // without the counter, so only the Check adds to it.
    EXPECT_EQ(asked, 1);
    const NotedInstall noted = InstallNote::ReadInstalled(kVersion);
    // The suite folder was given with a trailing backslash and comes back without it.
    EXPECT_EQ(noted.suite, L"C:\\kt\\Suite");
    EXPECT_EQ(noted.known, registered.known);
    ASSERT_EQ(noted.items.size(), 1u);
    EXPECT_EQ(noted.items[0].item, L"$(OrnDev)\\Lib");
    ASSERT_EQ(noted.copies.size(), 1u);
    EXPECT_EQ(noted.copies[0].path, L"C:\\p64\\a.bpl");

    // What the scope does not name makes the note invalid: a copy in
    // another folder, a key or value the scripts would not touch.
    EXPECT_EQ(InstallNote::Check(kVersion, Scope(L"C:\\elsewhere\\"), problem), InstallNote::State::Invalid);
    EXPECT_NE(problem.find(L"Copies"), std::wstring::npos);
    NoteScope narrow = Scope(L"C:\\p64\\");
    // Without values in the scope, both the noted item and the noted absent value fall outside it;
    // the test asks only that the problem text names Items.
    narrow.values.clear();
    EXPECT_EQ(InstallNote::Check(kVersion, narrow, problem), InstallNote::State::Invalid);
    EXPECT_NE(problem.find(L"Items"), std::wstring::npos);
    narrow = Scope(L"C:\\p64\\");
    // The value list still names Library\Win32, but the key list no longer does, and that alone
    // makes the noted absent key invalid.
    narrow.keys = {L"Library"};
    EXPECT_EQ(InstallNote::Check(kVersion, narrow, problem), InstallNote::State::Invalid);
    EXPECT_NE(problem.find(L"Absent Keys"), std::wstring::npos);

    InstallNote::Discard(kVersion);
    EXPECT_EQ(InstallNote::Check(kVersion, Scope(L"C:\\p64\\"), problem), InstallNote::State::None);
}

}  // namespace
