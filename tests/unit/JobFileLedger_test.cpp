/*
 * Takes the ledger through a job file's life: noted in the registry, then swept once the run that
 * noted it is gone. The helper program jobledger.exe plays the other run, either finished or still
 * holding its file, while the test process plays the present one. All fixture tests share one
 * registry key and the user's temporary folder, so they must not run at the same time.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "fixtures/lib/Fixtures.h"
#include "keptstate/JobFileLedger.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// GetTempPathW returns the length without the null, and the path ends in a backslash, so file
// names can be appended directly.
std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1];
    return std::wstring(buf, ::GetTempPathW(MAX_PATH + 1, buf));
}

std::wstring Helper() {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return base::FolderOf(std::wstring(self, n)) + L"jobledger.exe";
}

// Lists the noted files, whose paths are the value names under the ledger's key. A key that cannot
// be opened gives an empty list, and sorting makes the result comparable, as registry values come
// in no fixed order.
std::vector<std::wstring> Notes() {
    std::vector<std::wstring> names;
    base::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, JobFileLedger::Key(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1024];
        // Set anew on each turn: RegEnumValueW overwrites it with the length of the name it read,
        // which would be too small a buffer size for a longer name next.
        DWORD len = 1024;
        if (::RegEnumValueW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A run of ours that wrote these files and was killed.
void KilledRun(const std::vector<std::wstring>& files) {
    std::wstring line = L"\"" + Helper() + L"\"";
    for (const auto& f : files) line += L" \"" + f + L"\"";
    fx::RunResult r = fx::Run(line);
    ASSERT_EQ(r.exitCode, 0u);
    for (const auto& f : files) ASSERT_TRUE(base::FileExists(f)) << base::FromWide(f, CP_UTF8);
}

class Ledger : public ::testing::Test {
protected:
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, JobFileLedger::Key());
        other = temp + L"kst_ledger_other\\";
        ::CreateDirectoryW(other.c_str(), nullptr);
    }
    void TearDown() override {
        // The files go first because RemoveDirectoryW removes only an empty folder. A path whose
        // file is already gone does no harm.
        for (const auto& f : made) ::DeleteFileW(f.c_str());
        ::RemoveDirectoryW(other.c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, JobFileLedger::Key());
    }
    std::wstring File(const std::wstring& path) {
        made.push_back(path);
        return path;
    }
    const std::wstring temp = TempFolder();
    std::wstring other;
    std::vector<std::wstring> made;
};

TEST(JobFileLedgerNames, OnlyJobFileShapes) {
    for (const wchar_t* name : {L"AbCd1234.x9Z.bat", L"00000000.000.BAT", L"RegeditEx.exe", L"regeditex.EXE"})
        EXPECT_TRUE(JobFileLedger::IsJobFileName(name)) << base::FromWide(name, CP_UTF8);
    // Each name breaks one part of the shape: AbCd123 has seven characters where eight are due,
    // x9Zz has four where three are due, and Ä is no ASCII letter.
    for (const wchar_t* name : {L"AbCd1234.x9Z.cmd", L"AbCd123.x9Z.bat", L"AbCd1234.x9Zz.bat", L"AbCd1234_x9Z.bat",
                                L"AbCd12-4.x9Z.bat", L"ÄbCd1234.x9Z.bat", L"RegeditEx.exe.bak", L"my.bat", L""})
        EXPECT_FALSE(JobFileLedger::IsJobFileName(name)) << base::FromWide(name, CP_UTF8);
}

TEST_F(Ledger, FilesOfAKilledRunGoAtTheNextStart) {
    const std::wstring script = File(temp + L"AbCd1234.x9Z.bat"), tool = File(temp + L"RegeditEx.exe");
    const std::wstring gone = File(temp + L"Gone0000.abc.bat");
    const std::wstring notAJob = File(temp + L"notes.txt"), elsewhere = File(other + L"ElseWhe1.abc.bat");
    const std::wstring locked = File(temp + L"Locked00.abc.bat");
    // KilledRun's own ASSERTs leave only that helper, so this wrapper is what stops the test when
    // its files were not made.
    ASSERT_NO_FATAL_FAILURE(KilledRun({script, tool, gone, notAJob, elsewhere, locked}));
    ::DeleteFileW(gone.c_str());
    // A file of this run, which still lives.
    const std::wstring mine = File(temp + L"Mine0000.abc.bat");
    ASSERT_TRUE(JobFileLedger::Add(mine));
    base::WriteFileBytes(mine, "x");
    // A file still open, as a script a process still runs.
    base::UniqueFile open(::CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);

    // Only files that this sweep deleted are returned. The one already gone is not among them.
    EXPECT_EQ(Sorted(JobFileLedger::Sweep(temp)), Sorted({script, tool}));
    EXPECT_FALSE(base::FileExists(script));
    EXPECT_FALSE(base::FileExists(tool));
    EXPECT_TRUE(base::FileExists(notAJob));
    EXPECT_TRUE(base::FileExists(elsewhere));
    EXPECT_TRUE(base::FileExists(mine));
    EXPECT_TRUE(base::FileExists(locked));
    // The notes of notes.txt and of the file in the other folder are dropped though both files
    // stay; the locked file keeps its note so that a later sweep can try again.
    EXPECT_EQ(Notes(), Sorted({mine, locked}));

    // The handle did not share deletion, so closing it is what lets the second sweep succeed.
    open.reset();
    EXPECT_EQ(JobFileLedger::Sweep(temp), std::vector<std::wstring>{locked});
    EXPECT_EQ(Notes(), std::vector<std::wstring>{mine});
    JobFileLedger::Remove(mine);
    EXPECT_EQ(Notes(), std::vector<std::wstring>{});
}

TEST_F(Ledger, FilesOfARunThatStillRunsStay) {
    const std::wstring script = File(temp + L"Live0000.abc.bat");
    base::UniqueHandle run(fx::Start(L"\"" + Helper() + L"\" --hold \"" + script + L"\""));
    ASSERT_TRUE(run);
    // Waits for the file and its note together, since the helper does not make both at one
    // instant.
    ASSERT_TRUE(fx::WaitUntil([&] { return base::FileExists(script) && Notes().size() == 1; }));
    EXPECT_EQ(JobFileLedger::Sweep(temp), std::vector<std::wstring>{});
    EXPECT_TRUE(base::FileExists(script));

    ::TerminateProcess(run.get(), 1);
    // TerminateProcess returns before the process has ended, so without this wait the sweep could
    // still find the run alive.
    ASSERT_EQ(::WaitForSingleObject(run.get(), 10000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(JobFileLedger::Sweep(temp), std::vector<std::wstring>{script});
    EXPECT_FALSE(base::FileExists(script));
}

}  // namespace
