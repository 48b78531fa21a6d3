// The operation's log file: its name, its bytes, a second run in the same
// second, and the newest 50 kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keptstate/OperationLog.h"
#include "base/Text.h"

namespace {

// Fields not set here, the day of the week and the milliseconds, stay zero, so equal arguments
// give equal times and the names made from them can be compared exactly.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// A failed read marks the test as failed but does not end it, and the caller then compares
// whatever was read.
std::string Bytes(const std::wstring& path) {
    std::string out;
    EXPECT_TRUE(base::ReadFileBytes(path, out)) << base::FromWide(path, CP_UTF8);
    return out;
}

std::wstring Name(const std::wstring& path) { return base::FileNameOf(path); }

// A fresh folder of the test's own.
std::wstring Folder(const std::wstring& name) {
    std::wstring f = L"C:\\kt\\" + name + L"\\";
    ::CreateDirectoryW(L"C:\\kt", nullptr);
    ::CreateDirectoryW(f.c_str(), nullptr);
    return f;
}

// Sets one environment variable for the length of a scope and puts the earlier state back at its
// end. The name is kept as a pointer, not copied, so it must outlive the object; the tests pass
// literals.
class Env {
public:
    Env(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buf[MAX_PATH];
        DWORD n = ::GetEnvironmentVariableW(name, buf, MAX_PATH);
        // The call returns the length without the terminator when the value fits, and 0 when there
        // is none, so buf holds a whole value only for 1 to MAX_PATH - 1.
        had_ = n > 0 && n < MAX_PATH;
        if (had_) old_.assign(buf, n);
        ::SetEnvironmentVariableW(name, value);
    }
    // A null value removes the variable, which restores the state of one that was not set before.
    ~Env() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

}  // namespace

TEST(OperationLog, FileNameIsDateTimeAndOperation) {
    EXPECT_EQ(OperationLog::FileName(At(2026, 12, 22, 8, 15, 0), L"编译"), L"20261222-081500-编译.log");
    EXPECT_EQ(OperationLog::FileName(At(2027, 1, 2, 23, 5, 9), L"卸载"), L"20270102-230509-卸载.log");
}

TEST(OperationLog, DefaultFolderIsBelowLocalAppData) {
    {
        Env local(L"LOCALAPPDATA", L"C:\\Users\\张三\\AppData\\Local");
        EXPECT_EQ(OperationLog::DefaultFolder(), L"C:\\Users\\张三\\AppData\\Local\\Kestrune\\Logs\\");
    }
    {
        Env local(L"LOCALAPPDATA", nullptr);
        // With LOCALAPPDATA removed by the line above, the folder has to be built from the profile
        // folder and AppData\Local.
        Env profile(L"USERPROFILE", L"C:\\Users\\li");
        EXPECT_EQ(OperationLog::DefaultFolder(), L"C:\\Users\\li\\AppData\\Local\\Kestrune\\Logs\\");
    }
}

TEST(OperationLog, LinesAsGivenInUtf8WithCrLf) {
    std::wstring folder = Folder(L"lines") + L"a\\b\\";  // made when missing
    OperationLog log;
    ASSERT_TRUE(log.Open(folder, L"编译", At(2026, 12, 22, 8, 15, 0)));
    EXPECT_EQ(log.Path(), folder + L"20261222-081500-编译.log");
    // Readable while the operation still writes.
    EXPECT_TRUE(log.Add(L"开始编译 Delphi XE2"));
    // The log is still open here, so this passes only if Add has already written the line out and
    // the file is shared for reading. The byte-order mark stands once, before the first line.
    EXPECT_EQ(Bytes(log.Path()), "\xEF\xBB\xBF" + base::FromWide(L"开始编译 Delphi XE2\r\n", CP_UTF8));
    EXPECT_TRUE(log.Add(L""));
    EXPECT_TRUE(log.Add(L"  C:\\한글\\dxCore.dpk(12) Error: E2202  "));  // outside code page 936 too
    log.Close();
    EXPECT_FALSE(log.Add(L"after the end"));
    EXPECT_EQ(Bytes(log.Path()),
              "\xEF\xBB\xBF" +
                  base::FromWide(L"开始编译 Delphi XE2\r\n\r\n  C:\\한글\\dxCore.dpk(12) Error: E2202  \r\n", CP_UTF8));
}

TEST(OperationLog, SameSecondTwiceMakesASecondFile) {
    std::wstring folder = Folder(L"twice");
    OperationLog first, second;
    ASSERT_TRUE(first.Open(folder, L"安装", At(2026, 12, 22, 9, 0, 0)));
    first.Add(L"一");
    // The first log is still open and has the same folder, operation and second, so its name is
    // taken and the second run gets " (2)" before the extension.
    ASSERT_TRUE(second.Open(folder, L"安装", At(2026, 12, 22, 9, 0, 0)));
    second.Add(L"二");
    EXPECT_EQ(Name(second.Path()), L"20261222-090000-安装 (2).log");
    EXPECT_EQ(Bytes(first.Path()), "\xEF\xBB\xBF" + base::FromWide(L"一\r\n", CP_UTF8));
    // Oldest first: the one made first.
    auto files = OperationLog::Files(folder);
    // A plain sort by name would turn these two round, because the space in " (2).log" comes
    // before the dot in ".log".
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], first.Path());
}

TEST(OperationLog, TheNewestFiftyAreKept) {
    std::wstring folder = Folder(L"keep");
    // Not ours: never removed.
    base::WriteFileBytes(folder + L"notes.log", "x");
    // The two files miss the log name's form in different ways: one has the extension without the
    // time, the other the time without the extension.
    base::WriteFileBytes(folder + L"20261222-081500.txt", "x");
    std::vector<std::wstring> made;
    // 51 runs are one more than are kept. The minute is the run's number, so no two names are
    // equal.
    for (int run = 0; run < 51; ++run) {
        OperationLog log;
        // Across a day's end too: the name's order is the time's.
        ASSERT_TRUE(log.Open(folder, run % 2 ? L"编译" : L"安装", At(2026, 12, 22 + run / 30, run % 24, run, 0)));
        log.Add(L"run " + std::to_wstring(run));
        made.push_back(log.Path());
        // Counted while the log is open, so the oldest is gone before Close: run 49 gives 50 files
        // and run 50 still gives 50.
        EXPECT_EQ(OperationLog::Files(folder).size(), std::min<size_t>(run + 1, 50)) << run;
    }
    auto files = OperationLog::Files(folder);
    // Runs are not made in the order of their times: run 23 is at 23:23 and run 24 at 00:24 of the
    // same day. Sorting by name gives the order of time, with run 0 first.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(files, std::vector<std::wstring>(made.begin() + 1, made.end()));
    EXPECT_FALSE(base::FileExists(made[0])) << "the oldest went";
    EXPECT_TRUE(base::FileExists(folder + L"notes.log"));
    EXPECT_TRUE(base::FileExists(folder + L"20261222-081500.txt"));
}

TEST(OperationLog, NoFolderNoFileAndNoHarm) {
    std::wstring folder = Folder(L"blocked");
    // A plain file stands where a folder would be needed, so the folder below it cannot be made
    // and Open has to fail.
    base::WriteFileBytes(folder + L"file", "x");
    OperationLog log;
    EXPECT_FALSE(log.Open(folder + L"file\\Logs\\", L"编译", At(2026, 12, 22, 8, 15, 0)));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(log.Path().empty());
    EXPECT_FALSE(log.Add(L"x"));
    EXPECT_FALSE(log.Open(L"", L"编译", At(2026, 12, 22, 8, 15, 0)));
}
