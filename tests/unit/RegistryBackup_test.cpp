/*
 * Checks, against the live registry of the current user, that chosen keys can be saved to a file,
 * changed and brought back exactly. The fixture clears one test root before and after a test and
 * names a temp folder for the files. The usual path is to fill the keys, take a snapshot, make a
 * backup, change things, restore and compare snapshots; other tests edit the backup's text and
 * expect a refusal that leaves the snapshot as it was. The registry root is the same in every
 * process, so two runs under one user at the same time disturb each other.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "fixtures/lib/Fixtures.h"
#include "keptstate/BackupFolder.h"
#include "files/Folders.h"
#include "registry/RegistryBackup.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Must stay below Software\KestruneTest, the root that SetUp and TearDown delete and Take exports;
// a base elsewhere would be neither cleared nor compared.
const std::wstring kBase = L"Software\\KestruneTest\\BDS\\9.0";
// The tests pick these by index, so the order matters. The fourth lies inside the third on
// purpose: a backup of the full list meets Library\Win32 twice and has to write it once.
const std::vector<std::wstring> kKeys = {kBase + L"\\Known Packages", kBase + L"\\Environment Variables",
                                         kBase + L"\\Library", kBase + L"\\Library\\Win32"};

// Adds no terminator and keeps NULs within the string, because the length comes from size() and
// not from a scan. "abc" gives 6 bytes.
std::vector<BYTE> Bytes(const std::wstring& chars) {
    return std::vector<BYTE>(reinterpret_cast<const BYTE*>(chars.data()),
                             reinterpret_cast<const BYTE*>(chars.data()) + chars.size() * sizeof(wchar_t));
}
// The usual stored form of a string value, with one terminator: "abc" gives 8 bytes.
std::vector<BYTE> Text(const std::wstring& s) { return Bytes(s + L'\0'); }

// Makes the key and any parents it lacks, or opens it if it is there. An empty name sets the key's
// default value, and empty data is stored with length 0. A failed ASSERT leaves only this
// function; the calling test runs on.
void Put(const std::wstring& key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
    base::UniqueKey k;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(),
                                nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(k.get(), name.empty() ? nullptr : name.c_str(), 0, type,
                               data.empty() ? nullptr : data.data(), (DWORD)data.size()),
              ERROR_SUCCESS);
}
void PutText(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    Put(key, name, REG_SZ, Text(text));
}

// Every key and value below the test root, types and bytes exact.
using Snapshot = fx::RegistryExport;
// Starts above kBase, so a key wrongly made or lost beside it shows up in a comparison too.
Snapshot Take() { return fx::ExportKey(L"Software\\KestruneTest"); }

// Gives each test an empty registry root and a folder name of its own. Backup files and hand-made
// ones share that folder, and TearDown removes both.
class Backup : public ::testing::Test {
protected:
    // Clears the root first as well, since a run that was broken off never reached its TearDown.
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KestruneTest");
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        // The process id keeps the folders of separate runs apart. The folder is only named here,
        // not made: AFailedBackupSaysWhyAndLeavesNoFile needs the path free to put a plain file
        // there.
        folder = std::wstring(tmp) + L"kst_backup_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KestruneTest");
        // A copy, so that folder itself keeps its trailing backslash.
        std::wstring f = folder;
        Folders::NoBackSlash(f);
        Folders::DeletePath(f);
    }

    // What an IDE and its user hold, in every form a value can take.
    void PutSettings() {
        PutText(kBase, L"App", L"C:\\bds.exe");  // beside the covered keys: never touched
        PutText(kKeys[0], L"$(BDS)\\bin\\dclstd160.bpl", L"Embarcadero Standard Components");
        PutText(kKeys[0], L"C:\\My \"Quoted\" Suite\\x.bpl", L"back\\slash \"and\" quotes; 中文");
        PutText(kKeys[1], L"", L"the default value");
        Put(kKeys[1], L"Path", REG_EXPAND_SZ, Text(L"%SystemRoot%;C:\\kt\\tools"));
        // The count of 9 is needed: without it the string would end at the first NUL. It covers
        // 3+1+3+1 characters for the two entries and one more NUL that ends the list, 18 bytes in
        // all.
        Put(kKeys[1], L"Lines", REG_MULTI_SZ, Bytes(std::wstring(L"one\0two\0\0", 9)));
        Put(kKeys[1], L"Empty", REG_SZ, {});
        // 6 bytes with no NUL at the end. Written as quoted text it would come back 2 bytes
        // longer, so an exact restore has to carry the raw bytes.
        Put(kKeys[1], L"NoTerminator", REG_SZ, Bytes(L"abc"));
        // A NUL in the middle: code that treats the data as a C string would keep "x" and lose
        // "y".
        Put(kKeys[1], L"NulInside", REG_SZ, Bytes(std::wstring(L"x\0y\0", 4)));
        // A line break inside the value, in a file format that is itself read line by line.
        PutText(kKeys[1], L"Break", L"line one\r\nline two");
        std::vector<BYTE> blob(300);
        // The cast wraps at 256, so byte 36 is 252 and byte 37 is 3. As 7 is odd, the first 256
        // bytes take each byte value once; 300 bytes also force the data over several lines of the
        // file.
        for (size_t i = 0; i < blob.size(); ++i) blob[i] = (BYTE)(i * 7);
        Put(kKeys[2], L"Blob", REG_BINARY, blob);
        DWORD d = 0xDEADBEEF;
        Put(kKeys[2], L"Number", REG_DWORD, std::vector<BYTE>((BYTE*)&d, (BYTE*)&d + 4));
        // Stored low byte first, which is why the file test expects ef,cd,ab,89,67,45,23,01.
        unsigned long long q = 0x0123456789ABCDEFull;
        Put(kKeys[2], L"Big", REG_QWORD, std::vector<BYTE>((BYTE*)&q, (BYTE*)&q + 8));
        Put(kKeys[2], L"Nothing", REG_NONE, {});
        PutText(kKeys[3], L"Search Path", L"$(BDSLIB)\\$(Platform)\\release");
        PutText(kKeys[3], L"Browsing Path", L"$(BDS)\\SOURCE\\VCL");
        // Not in kKeys itself; it is covered only as a subkey of Library, as is Deeper below it.
        PutText(kBase + L"\\Library\\Win64", L"Search Path", L"$(BDSLIB)\\Win64");
        PutText(kBase + L"\\Library\\Win64\\Deeper", L"x", L"y");
    }

    // Changes of every kind an install makes, and some it does not.
    void ChangeEverything() {
        PutText(kKeys[0], L"C:\\Suite\\BPL\\dclcxLibraryRS16.bpl", L"Express Cross Platform Library");
        PutText(kKeys[1], L"OrnDEV", L"C:\\Suite");
        // Changes the type as well as the text: PutText writes REG_SZ over what was REG_EXPAND_SZ.
        PutText(kKeys[1], L"Path", L"changed");
        PutText(kKeys[1], L"", L"changed default");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKeys[1].c_str(), L"Lines");
        PutText(kKeys[3], L"Search Path", L"$(BDSLIB)\\$(Platform)\\release;C:\\Suite\\BPL");
        // A subkey made after the backup. Writing the old values back would not remove it; the
        // whole key has to go first.
        PutText(kKeys[3] + L"\\Made Since", L"v", L"w");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (kBase + L"\\Library\\Win64").c_str());
        // Written with the same text as in PutSettings. App lies outside the covered keys, so a
        // restore would not undo another value and the comparison with the earlier snapshot would
        // fail.
        PutText(kBase, L"App", L"C:\\bds.exe");
    }

    // Uses EXPECT because a fatal ASSERT needs a function that returns void. After a failure the
    // caller therefore goes on with an empty path, unless it checks for that itself.
    std::wstring MakeBackup(const std::vector<std::wstring>& keys = kKeys) {
        std::wstring error;
        std::wstring file = BackupFolder::Backup(L"xe2", keys, folder, error);
        EXPECT_FALSE(file.empty()) << base::FromWide(error, CP_UTF8);
        return file;
    }

    std::wstring folder;
};

// Returns the text without its byte-order mark, so tests that write an edited text back have to
// put the mark in front again.
std::wstring ReadText(const std::wstring& file) {
    std::string bytes;
    EXPECT_TRUE(base::ReadFileBytes(file, bytes));
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "no UTF-16 LE byte-order mark";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

TEST_F(Backup, RestorePutsTheKeysBackExactly) {
    PutSettings();
    const Snapshot before = Take();
    const std::wstring file = MakeBackup();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(base::FolderOf(file), folder);
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "xe2-".
    EXPECT_EQ(base::FileNameOf(file).rfind(L"xe2-", 0), 0u);

    ChangeEverything();
    // Without this check, a Restore that did nothing could pass.
    ASSERT_NE(Take(), before);
    std::wstring version;
    RegistryBackup::Problem error;
    ASSERT_TRUE(RegistryBackup::Restore(file, version, error)) << base::FromWide(error.text, CP_UTF8);
    EXPECT_EQ(version, L"xe2");
    EXPECT_EQ(Take(), before);
}

// Only App exists when the backup is made, so the file has to record the covered keys as absent.
// The restore then deletes Known Packages and Library, which were made later.
TEST_F(Backup, AKeyThatWasNotThereGoesAgain) {
    PutText(kBase, L"App", L"C:\\bds.exe");
    const Snapshot before = Take();
    const std::wstring file = MakeBackup();
    PutText(kKeys[0], L"C:\\Suite\\x.bpl", L"x");
    PutText(kKeys[3], L"Search Path", L"C:\\Suite\\BPL");
    std::wstring version;
    RegistryBackup::Problem error;
    ASSERT_TRUE(RegistryBackup::Restore(file, version, error)) << base::FromWide(error.text, CP_UTF8);
    EXPECT_EQ(Take(), before);
}

TEST_F(Backup, TheFileIsWhatTheRegistryEditorImports) {
    PutSettings();
    const std::wstring file = MakeBackup();
    const std::wstring text = ReadText(file);
    EXPECT_EQ(text.rfind(L"Windows Registry Editor Version 5.00\r\n", 0), 0u);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == L'\r') << "a line end without CR at " << i;
        }
        if (text[i] == L'\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == L'\n') << "a lone CR at " << i;
        }
    }
    const std::wstring base = L"HKEY_CURRENT_USER\\" + kBase;
    // Each line is sought with a line end on both sides, so a partial match does not count.
    // "[-key]" deletes a key and "[key]" makes it anew. The wrapped lines show the width limit:
    // the start of the Path line takes 14 characters, 21 bytes take 63 and the closing backslash
    // 1, 78 in all; a further byte would make 81.
    for (const std::wstring& line : {
             L"[-" + base + L"\\Known Packages]",
             L"[" + base + L"\\Known Packages]",
             std::wstring(L"\"C:\\\\My \\\"Quoted\\\" Suite\\\\x.bpl\"=\"back\\\\slash \\\"and\\\" quotes; 中文\""),
             std::wstring(L"@=\"the default value\""),
             std::wstring(L"\"Path\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,\\"),
             std::wstring(L"\"Lines\"=hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00"),
             std::wstring(L"\"Number\"=dword:deadbeef"),
             std::wstring(L"\"Big\"=hex(b):ef,cd,ab,89,67,45,23,01"),
             std::wstring(L"\"Nothing\"=hex(0):"),
             std::wstring(L"\"Empty\"=hex(1):"),
             std::wstring(L"\"Blob\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\"),
             L"[" + base + L"\\Library\\Win64\\Deeper]",
         }) {
        EXPECT_NE(text.find(L"\r\n" + line + L"\r\n"), std::wstring::npos) << base::FromWide(line, CP_UTF8);
    }
    // Library\Win32 is part of Library's backup: it is removed and written once.
    EXPECT_EQ(text.find(L"[-" + base + L"\\Library\\Win32]"), std::wstring::npos);
    // The opening bracket directly before the root name keeps removal lines, which start with
    // "[-", out of this search.
    size_t win32 = text.find(L"[" + base + L"\\Library\\Win32]");
    ASSERT_NE(win32, std::wstring::npos);
    EXPECT_EQ(text.find(L"[" + base + L"\\Library\\Win32]", win32 + 1), std::wstring::npos);
    // Nothing outside the covered keys.
    EXPECT_EQ(text.find(L"\"App\""), std::wstring::npos);
    for (const auto& line : base::SplitLines(text)) EXPECT_LE(line.size(), 80u) << base::FromWide(line, CP_UTF8);
}

// The system's registry editor, given the file, makes the keys as they were.
TEST_F(Backup, TheRegistryEditorImportsIt) {
    PutSettings();
    // Wine's registry editor adds a terminator to hex(1) data that lacks one;
    // our own restore keeps such a value exact (above).
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKeys[1].c_str(), L"NoTerminator");
    // Taken after NoTerminator is deleted, so neither the backup nor the expected state holds that
    // value.
    const Snapshot before = Take();
    const std::wstring file = MakeBackup();
    ChangeEverything();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (kBase + L"\\Environment Variables").c_str());
    wchar_t windows[MAX_PATH];
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Quotes guard against spaces in either path, and /s keeps the editor from asking for
    // confirmation, which would stall the test.
    std::wstring line = L"\"" + std::wstring(windows) + L"\\regedit.exe\" /s \"" + file + L"\"";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer
    // through data().
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Both handles get owners before the next ASSERT, which may leave the test early.
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // The import runs in another process, so the snapshot has to wait for its end. The limit of 60
    // seconds turns a hang into a failure.
    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(Take(), before);
}

// Feeds Restore files that are unlike a backup in one respect each, and expects both forms of the
// error message and an untouched registry.
TEST_F(Backup, WhatIsNoBackupOfOursIsRefusedAndChangesNothing) {
    PutSettings();
    const std::wstring good = ReadText(MakeBackup());
    const std::wstring header = L"Windows Registry Editor Version 5.00\r\n\r\n";
    // The marker lines that make a file one of ours, here with Known Packages as the one covered
    // key. The cases add or leave out this block.
    const std::wstring ours = L"; Kestrune registry backup\r\n; version: xe2\r\n; key: HKEY_CURRENT_USER\\" + kKeys[0] +
                              L"\r\n\r\n";
    const std::wstring known = L"HKEY_CURRENT_USER\\" + kKeys[0];
    auto utf16 = [](const std::wstring& t) {
        return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2);
    };
    // The last case puts a valid entry ahead of the bad "zz", so a restore that wrote while still
    // reading would leave "a" behind and fail the snapshot check.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a registry editor's own export", utf16(header + L"[-" + known + L"]\r\n")},
        {"not UTF-16", base::FromWide(good, CP_UTF8)},
        {"no header", utf16(ours + L"[-" + known + L"]\r\n")},
        {"a key outside what it covers",
         utf16(header + ours + L"[-" + known + L"]\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n")},
        {"another root", utf16(header + L"; Kestrune registry backup\r\n; version: xe2\r\n; key: HKEY_LOCAL_MACHINE\\" +
                               kKeys[0] + L"\r\n\r\n[-HKEY_LOCAL_MACHINE\\" + kKeys[0] + L"]\r\n")},
        {"broken data after good lines",
         utf16(header + ours + L"[-" + known + L"]\r\n\r\n[" + known + L"]\r\n\"a\"=\"b\"\r\n\"c\"=hex:zz\r\n")},
    };
    const Snapshot before = Take();
    // MakeBackup has run by now, so the folder exists and this file can be written into it.
    const std::wstring file = folder + L"foreign.reg";
    for (const auto& c : cases) {
        base::WriteFileBytes(file, c.bytes);
        std::wstring version;
        RegistryBackup::Problem error;
        EXPECT_FALSE(RegistryBackup::Restore(file, version, error)) << c.what;
        EXPECT_FALSE(error.text.empty()) << c.what;
        EXPECT_FALSE(error.english.empty()) << c.what;
        EXPECT_EQ(Take(), before) << c.what;
    }
    std::wstring version;
    RegistryBackup::Problem error;
    EXPECT_FALSE(RegistryBackup::Restore(folder + L"missing.reg", version, error));
    EXPECT_EQ(Take(), before);
}

// A file of our own shape, changed a little: taken only whole and as written.
TEST_F(Backup, OnlyAWholeBackupOfTheRightShapeIsRestored) {
    PutSettings();
    const std::wstring good = ReadText(MakeBackup());
    const std::wstring root = L"HKEY_CURRENT_USER\\";
    const std::wstring library = L"[-" + root + kKeys[2] + L"]\r\n";
    // The position just after the line that removes Library. A restore of text cut here would
    // delete Library and have nothing to put back.
    const size_t cut = good.find(library) + library.size();
    // If find fails, the sum above wraps round, so the check compares with npos plus the same
    // length and not with npos alone.
    ASSERT_NE(cut, std::wstring::npos + library.size());
    // The first removal that follows a blank line ends the marker block. Adding 4 below keeps both
    // line ends, so markers is a complete head with no keys after it.
    const size_t keysEnd = good.find(L"\r\n\r\n[-");
    const std::wstring markers = good.substr(0, keysEnd + 4);
    auto utf16 = [](const std::wstring& t) {
        return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2);
    };
    // Replaces the first match only. If the text is not found it records a failure and returns the
    // backup unchanged.
    auto swapped = [&](const std::wstring& from, const std::wstring& to) {
        std::wstring t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::wstring::npos) << base::FromWide(from, CP_UTF8);
        return at == std::wstring::npos ? t : t.replace(at, from.size(), to);
    };
    // Each case names a piece of the English message it must meet, so a file refused for some
    // other reason fails the test. The fifth case shows that a section has to lie below the key
    // whose block it stands in; being below another covered key is not enough.
    const struct {
        const char* what;
        std::wstring text;
        const wchar_t* says;
    } cases[] = {
        {"cut after a key's removal", good.substr(0, cut), L"end line"},
        {"the marker lines alone", markers, L"is missing"},
        {"more after the end line", good + L"[-" + root + kKeys[0] + L"]\r\n", L"after the end line"},
        {"the keys in another order",
         swapped(L"[-" + root + kKeys[0] + L"]", L"[-" + root + kKeys[1] + L"]"), L"not the covered key due here"},
        {"a section of another covered key",
         swapped(L"[" + root + kKeys[0] + L"]", L"[" + root + kKeys[1] + L"\\Else]"), L"lies outside"},
        {"a removal below a covered key",
         swapped(L"[" + root + kKeys[0] + L"]", L"[-" + root + kKeys[0] + L"\\Below]"), L"not the covered key"},
    };
    const Snapshot before = Take();
    const std::wstring file = folder + L"changed.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        base::WriteFileBytes(file, utf16(c.text));
        std::wstring version;
        RegistryBackup::Problem error;
        EXPECT_FALSE(RegistryBackup::Restore(file, version, error));
        EXPECT_NE(error.english.find(c.says), std::wstring::npos) << base::FromWide(error.english, CP_UTF8);
        EXPECT_FALSE(error.text.empty());
        EXPECT_EQ(Take(), before);
    }
}

TEST_F(Backup, AWriteTheRegistryRefusesPutsTheStateBefore) {
    // A key name the registry refuses (longer than 255 characters), after
    // the removal of Known Packages and of Environment Variables.
    PutSettings();
    const std::wstring good = ReadText(MakeBackup());
    ChangeEverything();
    // The state to return to is the one just before Apply, with the changes in it, and not the one
    // the backup holds.
    const Snapshot changed = Take();
    const std::wstring root = L"HKEY_CURRENT_USER\\";
    // Matches the section line and not the "[-" line, so the insertion below lands after the
    // removal of Environment Variables, when keys have already been deleted.
    const std::wstring second = L"[" + root + kKeys[1] + L"]";
    std::wstring text = good;
    text.insert(text.find(second), L"[" + root + kKeys[1] + L"\\" + std::wstring(300, L'k') + L"]\r\n\"v\"=\"w\"\r\n\r\n");
    RegistryBackup::Contents contents;
    RegistryBackup::Problem error;
    // Parse has to accept the overlong name, as it lies below a covered key; the test needs the
    // failure to come while Apply is writing.
    ASSERT_TRUE(RegistryBackup::Parse(text, contents, error)) << base::FromWide(error.text, CP_UTF8);
    bool putBack = false;
    EXPECT_FALSE(RegistryBackup::Apply(contents, error, putBack));
    EXPECT_TRUE(putBack);
    EXPECT_NE(error.english.find(L"cannot write"), std::wstring::npos) << base::FromWide(error.english, CP_UTF8);
    EXPECT_EQ(Take(), changed) << base::FromWide(fx::RegistryChanges(changed, Take()), CP_UTF8);
}

TEST_F(Backup, OnlyTheAllowedKeys) {
    PutSettings();
    RegistryBackup::Contents contents;
    RegistryBackup::Problem error;
    ASSERT_TRUE(RegistryBackup::Parse(ReadText(MakeBackup({kKeys[0], kKeys[1]})), contents, error));
    // The allowed list may be longer than what the backup covers and in another order.
    EXPECT_TRUE(RegistryBackup::CoversOnly(contents, {kKeys[1], kKeys[0], kKeys[2]}, error));
    // Letter case aside, the very keys; one below an allowed key is none.
    std::vector<std::wstring> upper = {base::UpperAscii(kKeys[0]), kKeys[1]};
    EXPECT_TRUE(RegistryBackup::CoversOnly(contents, upper, error));
    EXPECT_FALSE(RegistryBackup::CoversOnly(contents, {kKeys[0]}, error));
    EXPECT_NE(error.english.find(kKeys[1]), std::wstring::npos);
    // Allowing a parent does not allow what is below it: kBase is listed, yet Environment
    // Variables still counts as not allowed.
    EXPECT_FALSE(RegistryBackup::CoversOnly(contents, {kBase, kKeys[0]}, error));
}

TEST_F(Backup, TheNewestFiftyAreKept) {
    PutSettings();
    const std::wstring first = MakeBackup();
    // The bytes of a real backup, so that the copies made below count as backups. The first file
    // is then deleted and does not add to the number.
    const std::string marked = [&] {
        std::string b;
        base::ReadFileBytes(first, b);
        return b;
    }();
    ::DeleteFileW(first.c_str());
    // 55 older backups, a day apart, and a file of somebody else's.
    SYSTEMTIME st{2020, 1, 0, 1, 12, 0, 0, 0};
    FILETIME t;
    ::SystemTimeToFileTime(&st, &t);
    auto name = [&](int i) { return folder + L"xe2-old-" + std::to_wstring(i) + L".reg"; };
    for (int i = 0; i < 55; ++i) {
        base::WriteFileBytes(name(i), marked);
        ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
        // File times count units of 100 nanoseconds, so a day is 864,000,000,000 of them. Adding
        // through the 64-bit member carries from the low half into the high one.
        u.QuadPart += (ULONGLONG)i * 24 * 3600 * 10000000ull;
        FILETIME when{u.LowPart, u.HighPart};
        // Share mode 0 locks others out while the handle is open. It closes at the end of each
        // turn, before the backup below has to delete some of these files.
        base::UniqueFile f(::CreateFileW(name(i).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(f);
        // Sets only the last-write time, the third of the three; the null ones stay as they are.
        ASSERT_TRUE(::SetFileTime(f.get(), nullptr, nullptr, &when));
    }
    // Just written, and so newer than the 55 copies. If it were counted, it would take one of the
    // fifty places and file 6 would go too.
    base::WriteFileBytes(folder + L"mine.reg", "not ours");

    const std::wstring newest = MakeBackup();
    EXPECT_TRUE(base::FileExists(newest));
    EXPECT_TRUE(base::FileExists(folder + L"mine.reg"));
    // 55 copies and the new backup make 56, so the 6 oldest go: 0 to 5 are deleted and 6 to 54
    // stay.
    for (int i = 0; i < 55; ++i) EXPECT_EQ(base::FileExists(name(i)), i >= 6) << i;
}

TEST_F(Backup, AFailedBackupSaysWhyAndLeavesNoFile) {
    std::wstring error;
    EXPECT_EQ(BackupFolder::Backup(L"xe2", kKeys, L"", error), L"");
    EXPECT_FALSE(error.empty());
    // A version name that holds path parts is refused, as it becomes the start of the file's name.
    EXPECT_EQ(BackupFolder::Backup(L"..\\x", kKeys, folder, error), L"");
    EXPECT_FALSE(error.empty());
    // A file where the folder should be.
    base::WriteFileBytes(folder.substr(0, folder.size() - 1), "x");
    EXPECT_EQ(BackupFolder::Backup(L"xe2", kKeys, folder, error), L"");
    EXPECT_FALSE(error.empty());
    ::DeleteFileW(folder.substr(0, folder.size() - 1).c_str());
}

}  // namespace
