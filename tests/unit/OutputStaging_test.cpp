// An output tree and its staging folder: where a staged file stands, what
// the record's presence check finds, what install counts as current, and
// the move into place.
#include <gtest/gtest.h>

#include <windows.h>

#include "files/ContentHash.h"
#include "files/Folders.h"
#include "jobs/BuildRecord.h"
#include "scripts/OutputStaging.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Gives each test an output tree of its own on disk, with one package folder in it. The helpers
// take paths relative to root_, so the tests name a staged file and its final place the same way.
class OutputStagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        // The process id keeps test programs that run at the same time apart. The tree stands one
        // level down, so TearDown removes the parent folder and nothing is left in the temp
        // folder.
        root_ = std::wstring(tmp) + L"kst_staging_" + std::to_wstring(::GetCurrentProcessId()) + L"\\Win32";
        // A run that was broken off may have left files under the same id, and they would change
        // the counts of moved files.
        Folders::DeletePath(root_);
        ASSERT_TRUE(Folders::MakeFolders(root_ + L"\\BPL"));
    }
    void TearDown() override { Folders::DeletePath(base::FolderOf(root_)); }
    std::wstring P(const std::wstring& rel) const { return root_ + L"\\" + rel; }
    // Makes the missing folders first, so writing a staged file also creates the staging folder.
    void Write(const std::wstring& rel, const std::string& bytes) {
        Folders::MakeFolders(base::FolderOf(P(rel)));
        base::WriteFileBytes(P(rel), bytes);
    }
    std::string Read(const std::wstring& rel) const {
        std::string bytes;
        // The text for a missing file differs from an empty file's content, so a comparison shows
        // which of the two happened.
        return base::ReadFileBytes(P(rel), bytes) ? bytes : "(none)";
    }
    std::wstring root_;
};

}  // namespace

TEST_F(OutputStagingTest, AStagedFileCountsForTheCompileAndNotForTheInstall) {
    // The staging folder goes in directly below the root and the rest of the path is kept. No such
    // file exists yet: the path is worked out from the text and the folders.
    EXPECT_EQ(StagedPath(P(L"BPL\\a.bpl")), P(L"kestrune-staging\\BPL\\a.bpl"));
    Write(L"BPL\\a.bpl", "old build");
    EXPECT_EQ(buildrecord::PresentOutput(P(L"BPL\\a.bpl")), P(L"BPL\\a.bpl"));
    EXPECT_FALSE(HoldsStagedFiles(root_));
    Write(L"kestrune-staging\\BPL\\a.bpl", "new build");
    // Both files exist now, and the staged one wins because it is the newer build.
    EXPECT_EQ(buildrecord::PresentOutput(P(L"BPL\\a.bpl")), P(L"kestrune-staging\\BPL\\a.bpl"));
    EXPECT_TRUE(HoldsStagedFiles(root_));

    // The new build recorded as built: up to date for the next compile,
    // not current for an install until its files are in place.
    ContentHashes hashes;
    buildrecord::Entry e{buildrecord::StepName(L"Win32", L"a"), buildrecord::Result::Built,
                         {{L"text:command", hashing::DigestOfText(L"dcc32 a.dpk")}}, {},
                         {{L"BPL\\a.bpl", L""}}};
    // The digest is taken from the staged file, but the entry names the output by its final place,
    // so the same entry holds before and after the move.
    e.outputs[0].second = hashes.OfFile(P(L"kestrune-staging\\BPL\\a.bpl"));
    // The key is made from the inputs, so they must be complete before this line.
    e.key = buildrecord::KeyOf(e.inputs);
    ASSERT_TRUE(buildrecord::BuildRecord(root_).Append(e));
    // Each check makes a new BuildRecord from the root, so it sees what Append stored and not an
    // object kept in memory.
    EXPECT_TRUE(buildrecord::UpToDate(buildrecord::BuildRecord(root_), e.step, e.key, hashes));
    EXPECT_EQ(buildrecord::NotCurrent(root_, {e.step}), std::vector<std::wstring>{e.step});

    const StagingCommit commit = CommitStaging(root_);
    EXPECT_EQ(commit.moved, 1u);
    EXPECT_TRUE(commit.failed.empty());
    EXPECT_EQ(Read(L"BPL\\a.bpl"), "new build");
    EXPECT_FALSE(base::DirectoryExists(P(L"kestrune-staging")));
    EXPECT_TRUE(buildrecord::NotCurrent(root_, {e.step}).empty());
    // The same digest must now be found at the final place, so the commit costs no new compile.
    EXPECT_TRUE(buildrecord::UpToDate(buildrecord::BuildRecord(root_), e.step, e.key, hashes));
}

TEST_F(OutputStagingTest, TheCommitReplacesWhatIsThereKeepsWhatIsNotStagedAndMakesMissingFolders) {
    Write(L"BPL\\a.bpl", "old a");
    Write(L"BPL\\other.txt", "not staged");
    Write(L"DCP\\a.dcp", "old dcp");
    ::SetFileAttributesW(P(L"DCP\\a.dcp").c_str(), FILE_ATTRIBUTE_READONLY);
    Write(L"kestrune-staging\\BPL\\a.bpl", "new a");
    Write(L"kestrune-staging\\DCP\\a.dcp", "new dcp");
    Write(L"kestrune-staging\\HPP\\a.hpp", "new hpp");
    Folders::MakeFolders(P(L"kestrune-staging\\DCU"));  // empty: nothing to move
    const StagingCommit commit = CommitStaging(root_);
    // Three files in three situations: one replaces a normal file, one a read-only file, and one
    // goes into a folder that did not exist. The empty DCU folder is not counted.
    EXPECT_EQ(commit.moved, 3u);
    EXPECT_TRUE(commit.failed.empty());
    EXPECT_EQ(Read(L"BPL\\a.bpl"), "new a");
    EXPECT_EQ(Read(L"DCP\\a.dcp"), "new dcp");
    EXPECT_EQ(Read(L"HPP\\a.hpp"), "new hpp");
    EXPECT_EQ(Read(L"BPL\\other.txt"), "not staged");
    EXPECT_FALSE(base::DirectoryExists(P(L"kestrune-staging")));
    // Nothing staged: nothing happens.
    EXPECT_EQ(CommitStaging(root_).moved, 0u);
}

TEST_F(OutputStagingTest, AFileThatCannotMoveStaysStagedWithTheStagingFolder) {
    Write(L"BPL\\held.bpl", "old");
    Write(L"kestrune-staging\\BPL\\held.bpl", "new");
    Write(L"kestrune-staging\\BPL\\free.bpl", "new free");
    {
        // As a running IDE holds a package it loaded.
        base::UniqueFile held(::CreateFileW(P(L"BPL\\held.bpl").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        // Without the handle the commit would succeed and the test would show nothing. The handle
        // shares reading but not deletion, so the file cannot be replaced until the block ends.
        ASSERT_TRUE(held);
        const StagingCommit commit = CommitStaging(root_);
        ASSERT_EQ(commit.failed.size(), 1u);
        EXPECT_EQ(commit.failed[0].second, P(L"BPL\\held.bpl"));
    }
    EXPECT_EQ(Read(L"BPL\\held.bpl"), "old");
    EXPECT_EQ(Read(L"kestrune-staging\\BPL\\held.bpl"), "new");
    // One file that fails does not keep the others from moving.
    EXPECT_EQ(Read(L"BPL\\free.bpl"), "new free");
    // The next commit takes what stayed.
    EXPECT_EQ(CommitStaging(root_).moved, 1u);
    EXPECT_EQ(Read(L"BPL\\held.bpl"), "new");
    EXPECT_FALSE(base::DirectoryExists(P(L"kestrune-staging")));
}
