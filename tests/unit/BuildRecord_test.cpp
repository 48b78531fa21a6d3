#include <gtest/gtest.h>

#include <windows.h>

#include "files/ContentHash.h"
#include "files/Folders.h"
#include "jobs/BuildRecord.h"
#include "base/Text.h"

namespace {

using namespace buildrecord;

class BuildRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        root_ = std::wstring(tmp) + L"kst_record_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::to_wstring(counter_++);
        ASSERT_TRUE(Folders::MakeFolders(root_ + L"\\BPL"));
    }
    void TearDown() override {
        SetOutputLocator(nullptr);
        Folders::DeletePath(root_);
    }
    std::wstring P(const std::wstring& rel) const { return root_ + L"\\" + rel; }
    void AnHourAgo(const std::wstring& rel) {
        FILETIME t;
        ::GetSystemTimeAsFileTime(&t);
        ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
        u.QuadPart -= 36000000000ull;
        t = {u.LowPart, u.HighPart};
        HANDLE h = ::CreateFileW(P(rel).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ::SetFileTime(h, nullptr, nullptr, &t);
        ::CloseHandle(h);
    }
    void Write(const std::wstring& rel, const std::string& bytes) { base::WriteFileBytes(P(rel), bytes); }
    std::string RecordBytes() const {
        std::string bytes;
        base::ReadFileBytes(P(kRecordFileName), bytes);
        return bytes;
    }
    // A built entry of `step` whose one output is BPL\<step>.bpl as it is now.
    Entry Built(const std::wstring& step, const std::wstring& input, ContentHashes& hashes) {
        Entry e{step, Result::Built, {{L"text:command", hashing::DigestOfText(input)}}, {}, {}};
        e.key = KeyOf(e.inputs);
        e.outputs = {{L"BPL\\" + step + L".bpl", hashes.OfChangingFile(P(L"BPL\\" + step + L".bpl"))}};
        return e;
    }

    std::wstring root_;
    static inline int counter_ = 0;
};

TEST(ContentHash, Sha256OfKnownTexts) {
    // The standard's own examples (first 128 bits).
    EXPECT_EQ(hashing::Digest(""), L"e3b0c44298fc1c149afbf4c8996fb924");
    EXPECT_EQ(hashing::Digest("abc"), L"ba7816bf8f01cfea414140de5dae2223");
    EXPECT_EQ(hashing::Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              L"248d6a61d20638b8e5c026930c3e6039");
    // Fed in pieces across block ends, the same.
    const std::string million(1000000, 'a');
    hashing::Sha256 s;
    for (size_t at = 0; at < million.size(); at += 777) s.Update(million.substr(at, 777));
    std::string d = s.Final();
    EXPECT_EQ((unsigned char)d[0], 0xcd);
    EXPECT_EQ((unsigned char)d[31], 0xd0);
}

TEST(ContentHash, SealedLinesAndFields) {
    const std::wstring text = L"E\t" + hashing::EscapeField(L"a\tb\\c\nd") + L"\t中文";
    const std::wstring line = hashing::SealedLine(text);
    std::wstring back;
    ASSERT_TRUE(hashing::OpenSealedLine(line, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(hashing::SplitFields(back), (std::vector<std::wstring>{L"E", L"a\tb\\c\nd", L"中文"}));
    EXPECT_TRUE(hashing::OpenSealedLine(line + L"\r\n", back));
    for (const std::wstring& bad : {line.substr(0, line.size() - 1), line.substr(0, line.size() / 2),
                                    L"X" + line.substr(1), std::wstring(), std::wstring(L"\t#00000000")})
        EXPECT_FALSE(hashing::OpenSealedLine(bad, back)) << base::FromWide(bad, CP_UTF8);
}

TEST_F(BuildRecordTest, ContentNotTimeDecidesAndTheCacheSparesReading) {
    Folders::MakeFolders(P(L"Src\\Sub"));
    Write(L"Src\\a.pas", "unit a;");
    Write(L"Src\\Sub\\b.inc", "{$DEFINE B}");
    // Files written just now are read again next time: a write within the
    // same time stamp would not show.
    ContentHashes fresh;
    fresh.OfFolder(P(L"Src"));
    ASSERT_TRUE(fresh.Save(P(L"cache")));
    ContentHashes distrusted;
    distrusted.Load(P(L"cache"));
    distrusted.OfFolder(P(L"Src"));
    EXPECT_EQ(distrusted.FilesRead(), 2u);
    // An hour old, as a checkout is: kept.
    for (const wchar_t* f : {L"Src\\a.pas", L"Src\\Sub\\b.inc"}) AnHourAgo(f);
    ContentHashes first;
    const std::wstring digest = first.OfFolder(P(L"Src"));
    EXPECT_EQ(first.FilesRead(), 2u);
    ASSERT_TRUE(first.Save(P(L"cache")));

    // The same bytes written again (a touch, a fresh checkout): the same digest.
    Write(L"Src\\a.pas", "unit a;");
    ContentHashes touched;
    touched.Load(P(L"cache"));
    EXPECT_EQ(touched.OfFolder(P(L"Src")), digest);
    EXPECT_EQ(touched.FilesRead(), 1u);  // the untouched file came from the cache
    ContentHashes again;
    again.Load(P(L"cache"));
    // One byte, a new file, a file renamed: each a new digest.
    Write(L"Src\\Sub\\b.inc", "{$DEFINE C}");
    const std::wstring changed = again.OfFolder(P(L"Src"));
    EXPECT_NE(changed, digest);
    ContentHashes added;
    Write(L"Src\\c.dfm", "");
    EXPECT_NE(added.OfFolder(P(L"Src")), changed);
    ContentHashes renamed;
    ::MoveFileW(P(L"Src\\c.dfm").c_str(), P(L"Src\\d.dfm").c_str());
    EXPECT_NE(renamed.OfFolder(P(L"Src")), added.OfFolder(P(L"Src")));
    EXPECT_EQ(renamed.OfFile(P(L"missing.pas")), L"");
}

// A run whose every hash came from the cache leaves the cache file as it
// is; one that read a file anew writes it again, with that file's hash.
TEST_F(BuildRecordTest, ACacheThatAnsweredEverythingIsNotWrittenAgain) {
    Folders::MakeFolders(P(L"Src"));
    Write(L"Src\\a.pas", "unit a;");
    AnHourAgo(L"Src\\a.pas");  // not written a moment ago: its hash is kept
    ContentHashes first;
    const std::wstring digest = first.OfFolder(P(L"Src"));
    ASSERT_TRUE(first.Save(P(L"cache")));
    std::string before;
    ASSERT_TRUE(base::ReadFileBytes(P(L"cache"), before));

    ContentHashes noop;
    noop.Load(P(L"cache"));
    EXPECT_EQ(noop.OfFolder(P(L"Src")), digest);
    EXPECT_EQ(noop.FilesRead(), 0u);
    base::WriteFileBytes(P(L"cache"), before + "a line that a write would drop\n");
    ASSERT_TRUE(noop.Save(P(L"cache")));
    std::string after;
    base::ReadFileBytes(P(L"cache"), after);
    EXPECT_EQ(after, before + "a line that a write would drop\n");

    Write(L"Src\\b.pas", "unit b;");
    AnHourAgo(L"Src\\b.pas");
    ContentHashes grown;
    grown.Load(P(L"cache"));
    grown.OfFolder(P(L"Src"));
    EXPECT_EQ(grown.FilesRead(), 1u);
    ASSERT_TRUE(grown.Save(P(L"cache")));
    ContentHashes next;
    next.Load(P(L"cache"));
    next.OfFolder(P(L"Src"));
    EXPECT_EQ(next.FilesRead(), 0u);
}

TEST_F(BuildRecordTest, LastReadableEntryWinsAndTornOrBadLinesAreNotBuilt) {
    ContentHashes hashes;
    Write(L"BPL\\a.bpl", "A1");
    Write(L"BPL\\b.bpl", "B1");
    {
        BuildRecord r(root_);
        ASSERT_TRUE(r.Append(Built(L"a", L"one", hashes)));
        ASSERT_TRUE(r.Append(Built(L"b", L"one", hashes)));
        Entry failed = Built(L"a", L"two", hashes);
        failed.result = Result::Failed;
        ASSERT_TRUE(r.Append(failed));
        ASSERT_TRUE(r.Append(Built(L"a", L"three", hashes)));
    }
    const std::wstring keyThree = KeyOf({{L"text:command", hashing::DigestOfText(L"three")}});
    {
        BuildRecord r(root_);
        EXPECT_EQ(r.LinesRead(), 4u);
        ASSERT_TRUE(r.Last(L"a"));
        EXPECT_EQ(r.Last(L"a")->key, keyThree);
        EXPECT_TRUE(UpToDate(r, L"a", keyThree, hashes));
        EXPECT_FALSE(UpToDate(r, L"a", KeyOf({}), hashes));
    }
    // The last line torn by a kill: a's entry before it wins again (failed,
    // so not up to date); b is as it was.
    std::string bytes = RecordBytes();
    bytes.resize(bytes.size() - 20);
    base::WriteFileBytes(P(kRecordFileName), bytes);
    {
        BuildRecord r(root_);
        ASSERT_TRUE(r.Last(L"a"));
        EXPECT_EQ(r.Last(L"a")->result, Result::Failed);
        EXPECT_FALSE(UpToDate(r, L"a", keyThree, hashes));
        EXPECT_TRUE(UpToDate(r, L"b", KeyOf({{L"text:command", hashing::DigestOfText(L"one")}}), hashes));
        // The next entry starts a line of its own after the torn one.
        ASSERT_TRUE(r.Append(Built(L"a", L"three", hashes)));
    }
    {
        BuildRecord r(root_);
        EXPECT_TRUE(UpToDate(r, L"a", keyThree, hashes));
    }
    // One character of b's line changed: its checksum fails, b is not built.
    bytes = RecordBytes();
    const size_t at = bytes.find("\tb\t");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 'c';
    base::WriteFileBytes(P(kRecordFileName), bytes);
    BuildRecord r(root_);
    EXPECT_EQ(r.Last(L"b"), nullptr);
    EXPECT_EQ(r.Last(L"c"), nullptr);
    EXPECT_EQ(NotCurrent(root_, {L"a", L"b"}, hashes), std::vector<std::wstring>{L"b"});
}

TEST_F(BuildRecordTest, AnOutputMissingOrChangedIsNotUpToDateAndPresenceGoesThroughOneFunction) {
    ContentHashes hashes;
    Write(L"BPL\\a.bpl", "A1");
    const Entry a = Built(L"a", L"one", hashes);
    BuildRecord(root_).Append(a);
    EXPECT_EQ(BuildRecord(root_).Last(L"a")->outputs[0].first, L"BPL\\a.bpl");  // below the root
    EXPECT_TRUE(UpToDate(BuildRecord(root_), L"a", a.key, hashes));
    Write(L"BPL\\a.bpl", "A2");
    EXPECT_FALSE(UpToDate(BuildRecord(root_), L"a", a.key, hashes));
    // A staged file in another place is what counts when the locator says so.
    Folders::MakeFolders(P(L"Staged"));
    base::WriteFileBytes(P(L"Staged\\a.bpl"), "A1");
    SetOutputLocator([this](const std::wstring& path) {
        return path == P(L"BPL\\a.bpl") ? P(L"Staged\\a.bpl") : path;
    });
    EXPECT_TRUE(UpToDate(BuildRecord(root_), L"a", a.key, hashes));
    SetOutputLocator(nullptr);
    ::DeleteFileW(P(L"BPL\\a.bpl").c_str());
    EXPECT_FALSE(UpToDate(BuildRecord(root_), L"a", a.key, hashes));
    EXPECT_EQ(NotCurrent(root_, {L"a", L"never"}), (std::vector<std::wstring>{L"a", L"never"}));
}

TEST_F(BuildRecordTest, NotCurrentChecksTheInputsOnDiskNow) {
    Write(L"unit.pas", "v1");
    Folders::MakeFolders(P(L"Src"));
    Write(L"Src\\x.pas", "x");
    Write(L"BPL\\a.bpl", "A");
    ContentHashes hashes;
    Entry e{StepName(L"Win32", L"a"), Result::Built,
            {{L"text:command", hashing::DigestOfText(L"dcc32 a.dpk")},
             {kFileInput + P(L"unit.pas"), hashes.OfFile(P(L"unit.pas"))},
             {kFolderInput + P(L"Src"), hashes.OfFolder(P(L"Src"))}},
            {},
            {{L"BPL\\a.bpl", hashes.OfFile(P(L"BPL\\a.bpl"))}}};
    e.key = KeyOf(e.inputs);
    BuildRecord(root_).Append(e);
    EXPECT_TRUE(NotCurrent(root_, {e.step}).empty());
    Write(L"Src\\x.pas", "y");
    EXPECT_EQ(NotCurrent(root_, {e.step}), std::vector<std::wstring>{e.step});
    Write(L"Src\\x.pas", "x");
    Write(L"unit.pas", "v2");
    EXPECT_EQ(NotCurrent(root_, {e.step}), std::vector<std::wstring>{e.step});
}

TEST_F(BuildRecordTest, AGrownRecordIsRewrittenWithEachStepsLastEntry) {
    ContentHashes hashes;
    Write(L"BPL\\a.bpl", "A");
    {
        BuildRecord r(root_);
        for (int i = 0; i < 100; ++i) r.Append(Built(L"a", std::to_wstring(i), hashes));
    }
    {
        BuildRecord r(root_);
        EXPECT_EQ(r.LinesRead(), 100u);
        r.Append(Built(L"a", L"last", hashes));
    }
    BuildRecord r(root_);
    EXPECT_EQ(r.LinesRead(), 2u);
    EXPECT_TRUE(UpToDate(r, L"a", KeyOf({{L"text:command", hashing::DigestOfText(L"last")}}), hashes));
}

}  // namespace
