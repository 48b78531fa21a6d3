/*
 * Checks folder helpers against a real file system: adjusting a trailing backslash, searching by
 * mask, deleting a tree, and telling links from ordinary folders. Each fixture test builds its
 * tree with Dir and File below a fresh root_, calls Folders, then reads the disk back through
 * Exists or base::DirectoryExists. Parents have to be made before their children, and handles a
 * test holds have to be closed before deletion can succeed. The link tests try several ways to
 * make a directory link, because not every system offers the same one.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <set>

#include "files/Folders.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Names = std::vector<std::wstring>;

// A scratch folder of its own below the temporary folder, removed afterwards.
class DirectoryExTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GetTempPathW returns a path that ends in a backslash, so the folder name can be appended
        // directly.
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        // The process id separates test programs running at once, the counter separates tests
        // within one process. CreateDirectoryW fails on an existing name, so a leftover folder
        // stops the test instead of mixing into it.
        root_ = std::wstring(tmp) + L"kst_direx_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::to_wstring(counter_++);
        ASSERT_TRUE(::CreateDirectoryW(root_.c_str(), nullptr));
    }
    void TearDown() override {
        // The check covers a SetUp that failed before the folder existed. A test's local handles
        // are already closed here, since TearDown runs after the test body returns.
        if (base::DirectoryExists(root_)) Folders::DeletePath(root_);
    }

    std::wstring P(const std::wstring& rel) const { return root_ + L"\\" + rel; }
    // Creates one level only, so the parent must exist. A failed ASSERT leaves just this helper;
    // the calling test is marked failed but runs on.
    void Dir(const std::wstring& rel, DWORD attrs = 0) {
        ASSERT_TRUE(::CreateDirectoryW(P(rel).c_str(), nullptr)) << rel;
        if (attrs) ::SetFileAttributesW(P(rel).c_str(), attrs | FILE_ATTRIBUTE_DIRECTORY);
    }
    void File(const std::wstring& rel, DWORD attrs = 0) {
        base::WriteFileBytes(P(rel), "x");
        // Attributes come after the write, because a read-only file could not be opened for
        // writing.
        if (attrs) ::SetFileAttributesW(P(rel).c_str(), attrs);
    }
    // Reads attributes without opening the contents, so it answers for files and folders alike,
    // even for a file another handle holds with no sharing.
    static bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::wstring root_;
    // Static because gtest builds a new fixture object for each test; an ordinary member would
    // start at 0 every time.
    static inline int counter_ = 0;
};

TEST(Folders, BackSlashAndNoBackSlash) {
    struct Case {
        std::wstring in, withSlash, withoutSlash;
    };
    // A blank text stays as it is in both directions. BackSlash adds nothing if one is already
    // there, and NoBackSlash takes off a single one, so two trailing backslashes become one. A
    // trailing space is part of the name and is not trimmed.
    const Case cases[] = {
        {L"", L"", L""},
        {L"   ", L"   ", L"   "},
        {L"\t\r\n", L"\t\r\n", L"\t\r\n"},
        {L"C:\\Dev", L"C:\\Dev\\", L"C:\\Dev"},
        {L"C:\\Dev\\", L"C:\\Dev\\", L"C:\\Dev"},
        {L"C:\\Dev ", L"C:\\Dev \\", L"C:\\Dev "},
        {L"C:\\", L"C:\\", L"C:"},
        {L"C:\\Dev\\\\", L"C:\\Dev\\\\", L"C:\\Dev\\"},
        {L" C:\\中文 目录", L" C:\\中文 目录\\", L" C:\\中文 目录"},
    };
    for (const auto& c : cases) {
        // Both functions edit their argument in place, hence a copy for each.
        std::wstring a = c.in, b = c.in;
        Folders::BackSlash(a);
        Folders::NoBackSlash(b);
        EXPECT_EQ(a, c.withSlash) << "BackSlash of [" << base::FromWide(c.in, CP_UTF8) << "]";
        EXPECT_EQ(b, c.withoutSlash) << "NoBackSlash of [" << base::FromWide(c.in, CP_UTF8) << "]";
    }
}

TEST_F(DirectoryExTest, FileSearchFindsHiddenFilesButSkipsHiddenAndSystemFolders) {
    File(L"a.inc");
    File(L"h.inc", FILE_ATTRIBUTE_HIDDEN);
    File(L"s.inc", FILE_ATTRIBUTE_SYSTEM);
    File(L"r.INC", FILE_ATTRIBUTE_READONLY);
    File(L"other.txt");
    Dir(L"dir.inc");  // a folder that matches the mask is no file
    Dir(L"sub");
    File(L"sub\\c.inc");
    Dir(L"sub\\deep");
    File(L"sub\\deep\\d.inc", FILE_ATTRIBUTE_HIDDEN);
    // The files in hid and sys match the mask but must be missing from the result; ro is searched,
    // since read-only does not hide a folder.
    Dir(L"hid", FILE_ATTRIBUTE_HIDDEN);
    File(L"hid\\e.inc");
    Dir(L"sys", FILE_ATTRIBUTE_SYSTEM);
    File(L"sys\\f.inc");
    Dir(L"ro", FILE_ATTRIBUTE_READONLY);
    File(L"ro\\g.inc");

    Names found{L"kept"};
    Folders::FileSearch(root_, L"*.inc", found, true);
    // One entry from before, four matches in the root and three below it: 1 + 4 + 3 = 8. This has
    // to be an ASSERT, because the iterator ranges below would run past the end of a shorter list.
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[0], L"kept");  // appended to, never cleared
    // The starting folder's own matches come first, in any order.
    std::set<std::wstring> own(found.begin() + 1, found.begin() + 5);
    EXPECT_EQ(own, (std::set<std::wstring>{P(L"a.inc"), P(L"h.inc"), P(L"s.inc"), P(L"r.INC")}));
    // Then each visible subfolder's complete results, depth first.
    Names rest(found.begin() + 5, found.end());
    // Whether sub or ro is visited first is left open, but c.inc must precede deep\d.inc, as a
    // folder's own matches come before those of its subfolders.
    Names subFirst{P(L"sub\\c.inc"), P(L"sub\\deep\\d.inc"), P(L"ro\\g.inc")};
    Names roFirst{P(L"ro\\g.inc"), P(L"sub\\c.inc"), P(L"sub\\deep\\d.inc")};
    EXPECT_TRUE(rest == subFirst || rest == roFirst);

    Names flat;
    // The upper-case mask must find the same four files, so matching ignores case, and false keeps
    // the search out of the subfolders.
    Folders::FileSearch(root_, L"*.INC", flat, false);
    EXPECT_EQ(std::set<std::wstring>(flat.begin(), flat.end()),
              (std::set<std::wstring>{P(L"a.inc"), P(L"h.inc"), P(L"s.inc"), P(L"r.INC")}));

    Names one;
    // The question mark stands for one character, so the five letters of "other" do not match.
    Folders::FileSearch(root_, L"?.txt", one, true);
    EXPECT_TRUE(one.empty());
    Folders::FileSearch(root_, L"other.txt", one, true);
    EXPECT_EQ(one, Names{P(L"other.txt")});

    Names untouched{L"x"};
    Folders::FileSearch(P(L"missing"), L"*.inc", untouched, true);
    Folders::FileSearch(P(L"a.inc"), L"*.inc", untouched, true);  // a file is no folder
    EXPECT_EQ(untouched, Names{L"x"});
}

TEST_F(DirectoryExTest, DeletePathRemovesProtectedEntries) {
    Dir(L"t");
    File(L"t\\ro.txt", FILE_ATTRIBUTE_READONLY);
    File(L"t\\h.txt", FILE_ATTRIBUTE_HIDDEN);
    // DeleteFileW refuses a read-only file, so the attribute has to be cleared before the file can
    // go.
    File(L"t\\s.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    // Only the exact names "." and ".." may be skipped in the walk. If names merely containing or
    // starting with two dots were skipped too, these files would stay and their folder could not
    // be removed.
    File(L"t\\a..b.txt");
    File(L"t\\..c");
    Dir(L"t\\rodir", FILE_ATTRIBUTE_READONLY);
    File(L"t\\rodir\\x.dcu", FILE_ATTRIBUTE_READONLY);
    Dir(L"t\\hid", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Dir(L"t\\hid\\deeper");
    File(L"t\\hid\\deeper\\y.bpl");
    Dir(L"t\\empty");

    EXPECT_TRUE(Folders::DeletePath(P(L"t")));
    EXPECT_FALSE(Exists(P(L"t")));
    EXPECT_TRUE(base::DirectoryExists(root_));
}

TEST_F(DirectoryExTest, DeletePathOfMissingFolderFails) {
    EXPECT_FALSE(Folders::DeletePath(P(L"missing")));
    Dir(L"empty");
    EXPECT_TRUE(Folders::DeletePath(P(L"empty")));
}

TEST_F(DirectoryExTest, DeletePathStopsAtALockedFile) {
    Dir(L"t");
    // Whether this file goes before the walk reaches sub depends on the listing order, so its fate
    // is not checked.
    File(L"t\\top.txt");
    Dir(L"t\\sub");
    for (int i = 0; i < 6; ++i) File(L"t\\sub\\f" + std::to_wstring(i) + L".txt");

    // The walk follows the file system's order; find it first.
    Names order;
    WIN32_FIND_DATAW fd;
    {
        // The inner scope closes the search handle before DeletePath runs; left open, it could
        // keep the folder from being removed.
        base::UniqueFind find(::FindFirstFileW(P(L"t\\sub\\*.*").c_str(), &fd));
        ASSERT_TRUE(find);
        do {
            std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") order.push_back(n);
        } while (::FindNextFileW(find.get(), &fd));
    }
    ASSERT_EQ(order.size(), 6u);
    // With the lock on index 3, entries 0 to 2 must be gone and 3 to 5 still there, which shows
    // that the walk ends at the first failure rather than skipping it.
    const size_t lockedAt = 3;
    // Share mode 0 makes every other open fail, including the one a deletion needs.
    base::UniqueFile lock(::CreateFileW(P(L"t\\sub\\" + order[lockedAt]).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);

    EXPECT_FALSE(Folders::DeletePath(P(L"t")));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(Exists(P(L"t\\sub\\" + order[i])), i >= lockedAt) << base::FromWide(order[i], CP_UTF8);
    EXPECT_TRUE(base::DirectoryExists(P(L"t\\sub")));
    EXPECT_TRUE(base::DirectoryExists(P(L"t")));

    lock.reset();
    EXPECT_TRUE(Folders::DeletePath(P(L"t")));
}

// ---- Directory links --------------------------------------------------------

// A junction, which needs no privilege on Windows.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    base::UniqueFile h(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return false;
    std::wstring subst = L"\\??\\" + target, print = target;
    const USHORT substBytes = (USHORT)(subst.size() * 2), printBytes = (USHORT)(print.size() * 2);
    // An 8-byte header, four 16-bit offsets and lengths, then both names, each with a 2-byte
    // terminator that the zero-filled vector supplies. For C:\target the names take 26 and 18
    // bytes, so the buffer has 64.
    std::vector<BYTE> buf(8 + 8 + substBytes + 2 + printBytes + 2);
    auto put16 = [&](size_t at, USHORT v) { memcpy(&buf[at], &v, 2); };
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(&buf[0], &tag, 4);
    // The data length leaves out the 8-byte header, 56 in that example. The name offsets below
    // count from byte 16, so the print name starts at 26 + 2 = 28.
    put16(4, (USHORT)(buf.size() - 8));
    put16(8, 0);
    put16(10, substBytes);
    put16(12, (USHORT)(substBytes + 2));
    put16(14, printBytes);
    memcpy(&buf[16], subst.data(), substBytes);
    memcpy(&buf[16 + substBytes + 2], print.data(), printBytes);
    DWORD got = 0;
    bool ok = ::DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, buf.data(), (DWORD)buf.size(), nullptr, 0, &got,
                                nullptr);
    // The handle shares nothing, so it must be closed before the folder can be removed. Removing
    // it frees the name for the next way of making a link.
    h.reset();
    if (!ok) ::RemoveDirectoryW(link.c_str());
    return ok;
}

bool IsLink(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a link.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes a directory link by whatever this system offers: a junction, a
// symbolic link, or (under Wine, which has neither) a host symbolic link,
// which Wine shows as a reparse point.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
    if (MakeJunction(link, target) && IsLink(link)) return true;
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2) && IsLink(link))
        return true;
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* from = unixName(target.c_str());
    char* to = unixName(link.c_str());
    if (!from || !to) return false;
    // CreateProcessW may write into its command line, so it gets a modifiable string.
    std::wstring cmd = L"/bin/ln -s \"" + base::ToWide(from, CP_UTF8) + L"\" \"" + base::ToWide(to, CP_UTF8) + L"\"";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // A host program runs detached: wait until the link shows.
    for (int i = 0; i < 250 && !IsLink(link); ++i) ::Sleep(20);
    return IsLink(link);
}

TEST(Folders, OnlyNameSurrogatesAreLinksToLeave) {
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY, kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD kCloudFolder = 0x9000701A;  // a cloud files placeholder (IO_REPARSE_TAG_CLOUD_6)
    // The deciding bit of a tag is 0x20000000, the name surrogate bit: 0xA0000027 has it,
    // 0x9000701A does not. The tag counts only if the reparse attribute is set, and a zero tag is
    // treated as a link.
    const struct {
        DWORD attributes, tag;
        bool link;
    } cases[] = {
        {kDir | kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},  // junction
        {kDir | kReparse, IO_REPARSE_TAG_SYMLINK, true},      // directory symbolic link
        {kReparse, IO_REPARSE_TAG_SYMLINK, true},             // file symbolic link
        {kDir | kReparse, 0xA0000027, true},                  // any other surrogate (a WSL symlink)
        {kDir | kReparse, kCloudFolder, false},
        {kDir | kReparse, IO_REPARSE_TAG_DEDUP, false},       // a deduplicated file's data
        {kReparse, IO_REPARSE_TAG_HSM, false},
        {kDir | kReparse, 0, true},                           // tag unknown: not walked into
        {kDir, IO_REPARSE_TAG_SYMLINK, false},                // no reparse point: a folder
        {FILE_ATTRIBUTE_NORMAL, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Folders::IsLinkToLeave(c.attributes, c.tag), c.link) << std::hex << c.attributes << " " << c.tag;
}

TEST_F(DirectoryExTest, DeletePathRemovesDirectoryLinksButNotTheirTargets) {
    Dir(L"target");
    // Read-only serves as a tripwire: a walk into the target would have to clear it to delete the
    // file, so the attribute check below notices even an attempt that failed.
    File(L"target\\keep.dcu", FILE_ATTRIBUTE_READONLY);
    Dir(L"target\\inner");
    File(L"target\\inner\\keep2.bpl");
    Dir(L"t");
    File(L"t\\own.txt");
    ASSERT_TRUE(MakeDirectoryLink(P(L"t\\link"), P(L"target"))) << "no way to make a directory link here";

    // Whether this system can remove a directory link at all (Wine cannot).
    ASSERT_TRUE(MakeDirectoryLink(P(L"probe"), P(L"target")));
    // RemoveDirectoryW on a link removes the link itself, so the probe leaves the target's
    // contents in place.
    const bool canRemoveLinks = ::RemoveDirectoryW(P(L"probe").c_str()) != FALSE;

    bool removed = Folders::DeletePath(P(L"t"));

    // The target is never walked into.
    EXPECT_TRUE(Exists(P(L"target\\keep.dcu")));
    EXPECT_TRUE(Exists(P(L"target\\inner\\keep2.bpl")));
    EXPECT_EQ(::GetFileAttributesW(P(L"target\\keep.dcu").c_str()) & FILE_ATTRIBUTE_READONLY,
              (DWORD)FILE_ATTRIBUTE_READONLY);
    if (canRemoveLinks) {
        EXPECT_TRUE(removed);
        EXPECT_FALSE(Exists(P(L"t")));
    } else {
        // If the link cannot be removed, t is not empty and DeletePath has to report failure.
        EXPECT_FALSE(removed);
    }
}

}  // namespace
