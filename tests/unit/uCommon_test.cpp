/*
 * Tests the common helpers against real processes, a real window and real files. The process tests
 * start renamed copies of a sleeper program and look at which of them KillProcess ends. The delay
 * tests count the messages that reach a probe window while the UI thread waits. The rest compares
 * the program's own path with what Windows reports, also for a long path, and reads back the log
 * that failed assertions write. The helper programs must lie beside the test program.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <chrono>
#include <thread>

#include "support/uCommon.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Text.h"
#include "toolkit/UniqueHandle.h"

namespace {

using namespace std::chrono_literals;

// GetTempPathW returns the folder with a trailing backslash, so callers append names directly.
std::wstring TempRoot() {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, tmp);
    return std::wstring(tmp);
}

// A copy of the sleeper helper under a name of the test's choice, running.
class Stray {
public:
    // Failures are not reported here: if the copy cannot be made or started, process_ stays empty,
    // and tests must ask Started before relying on it.
    Stray(const std::wstring& folder, const std::wstring& exeName) {
        ::CreateDirectoryW(folder.c_str(), nullptr);
        path_ = folder + L"\\" + exeName;
        ::CopyFileW((TCommonFunctions::GetSelfPath() + L"sleeper.exe").c_str(), path_.c_str(), FALSE);
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line, so it gets a buffer of its own and not a
        // constant.
        std::wstring cmd = L"\"" + path_ + L"\"";
        if (::CreateProcessW(path_.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi)) {
            process_.reset(pi.hProcess);
            // Takes over the thread handle just to close it at the end of this block; the process
            // handle is kept for waiting and for the exit code.
            tk::UniqueHandle thread(pi.hThread);
        }
    }
    ~Stray() {
        // Ends with code 1, whereas KillProcess ends with 0, so a test can tell the two apart.
        if (process_ && Running()) ::TerminateProcess(process_.get(), 1);
    }
    bool Started() const { return (bool)process_; }
    // A process handle is signaled once the process has ended, so a wait of zero that times out
    // means it still runs.
    bool Running() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // True when it ended within the time, with the exit code it was ended with.
    bool EndsWithin(DWORD ms, DWORD* exitCode = nullptr) const {
        if (::WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return false;
        if (exitCode) ::GetExitCodeProcess(process_.get(), exitCode);
        return true;
    }

private:
    std::wstring path_;
    tk::UniqueHandle process_;
};

std::wstring ScratchFolder(const wchar_t* tag) {
    return TempRoot() + L"kst_ucommon_" + tag + L"_" + std::to_wstring(::GetCurrentProcessId());
}

TEST(TCommonFunctions, CheckProcessComparesNamesAsciiCaseInsensitively) {
    Stray ide(ScratchFolder(L"check"), L"kstside.exe");
    ASSERT_TRUE(ide.Started());
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"kstside.exe", true},
        {L"KSTSIDE.EXE", true},
        {L"KstSide.Exe", true},
        {L"K\u017FTSIDE.EXE", false},  // a long s is an "S" only to a full case mapping
        {L"kstside", false},
        {L"kstsid", false},
        {L"kstside.exe ", false},
        {L"*.exe", false},
        {L"kst_no_such_program.exe", false},
    };
    // The name has to match whole: no extension is added, no prefix or wildcard matches, and a
    // trailing blank is not trimmed.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TCommonFunctions::CheckProcess(name), expected) << tk::FromWide(name, CP_UTF8);

    // A letter outside a to z keeps its case, where the file system can hold the name.
    Stray accented(ScratchFolder(L"check"), L"kstidé.exe");
    if (!accented.Started()) {
        std::cout << "note: no program named kstidé.exe can be made here; that case is left out\n";
        return;
    }
    EXPECT_TRUE(TCommonFunctions::CheckProcess(L"KSTIDé.EXE"));
    EXPECT_FALSE(TCommonFunctions::CheckProcess(L"KSTIDÉ.EXE"));
}

TEST(TCommonFunctions, KillProcessEndsEveryProcessOfTheName) {
    const std::wstring folder = ScratchFolder(L"kill");
    // Two processes can share a file name only from different folders, hence the letter added to
    // each path.
    Stray a(folder + L"a", L"kstbds.exe"), b(folder + L"b", L"kstbds.exe"), other(folder + L"c", L"kstother.exe");
    ASSERT_TRUE(a.Started() && b.Started() && other.Started());

    EXPECT_FALSE(TCommonFunctions::KillProcess(L"kstbds"));  // no prefix match
    EXPECT_FALSE(TCommonFunctions::KillProcess(L"kst_no_such_program.exe"));
    EXPECT_TRUE(a.Running() && b.Running() && other.Running());

    EXPECT_TRUE(TCommonFunctions::KillProcess(L"KSTBDS.exe"));
    // 99 is a code neither side uses, so the zeros checked below must have been read from the
    // ended processes.
    DWORD codeA = 99, codeB = 99;
    EXPECT_TRUE(a.EndsWithin(5000, &codeA));
    EXPECT_TRUE(b.EndsWithin(5000, &codeB));
    EXPECT_EQ(codeA, 0u);
    EXPECT_EQ(codeB, 0u);
    EXPECT_TRUE(other.Running());
}

// The twin carries the test program's own name, so KillProcess has to tell the two by something
// other than the name. If it did not, this test would end with it.
TEST(TCommonFunctions, KillProcessNeverEndsTheCaller) {
    const std::wstring self = TCommonFunctions::GetSelfFileName();
    const std::wstring ownName = tk::ExtractFileName(self);
    {
        Stray twin(ScratchFolder(L"twin"), ownName);
        ASSERT_TRUE(twin.Started());
        EXPECT_TRUE(TCommonFunctions::KillProcess(tk::UpperAscii(ownName)));
        EXPECT_TRUE(twin.EndsWithin(5000));
    }
    // Still here; and with only the caller left, nothing is ended.
    EXPECT_FALSE(TCommonFunctions::KillProcess(ownName));
    EXPECT_TRUE(TCommonFunctions::CheckProcess(ownName));
}

// ---- Delay -------------------------------------------------------------------

struct Probe {
    std::atomic<int> posted{0}, sent{0}, timers{0};
};

// Not in the window's user data: the toolkit reads that slot as its own.
Probe* gProbe = nullptr;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Probe* p = gProbe;
    // The pointer is null while the window is being created and after TearDown, and messages then
    // just get the default handling.
    if (p) {
        if (msg == WM_APP) ++p->posted;
        if (msg == WM_APP + 1) {
            ++p->sent;
            // An answer that the default handling would not give, so the sender can tell that its
            // message reached this procedure.
            return 42;
        }
        if (msg == WM_TIMER) ++p->timers;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// Each test gets a window of its own on the test's thread, and a probe whose counters start at
// zero.
class DelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KstDelayProbe";
        ::RegisterClassW(&wc);
        // The class stays registered after the first test, so later registrations fail unnoticed
        // and the window is made from the existing class.
        hwnd_ = ::CreateWindowW(L"KstDelayProbe", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_TRUE(hwnd_);
        gProbe = &probe_;
        // Empties the queue, so that messages left from creating the window do not mix with those
        // a test posts.
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    }
    void TearDown() override {
        ::DestroyWindow(hwnd_);
        // Cleared after the window is destroyed and before the fixture goes, because the pointer
        // leads into the fixture.
        gProbe = nullptr;
    }
    HWND hwnd_ = nullptr;
    Probe probe_;
};

TEST_F(DelayTest, NonPositiveDelaysReturnAtOnceAndDispatchNothing) {
    ::PostMessageW(hwnd_, WM_APP, 0, 0);
    auto start = std::chrono::steady_clock::now();
    TCommonFunctions::Delay(0);
    TCommonFunctions::Delay(-1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(probe_.posted, 0);
    MSG m;
    // The message must still be in the queue: returning at once also means leaving waiting
    // messages alone.
    EXPECT_TRUE(::PeekMessageW(&m, hwnd_, WM_APP, WM_APP, PM_REMOVE));
}

// The other thread posts after about 40, 80, 120, 160 and 200 ms and then sends, well within the
// 700 ms. SendMessageW returns only when the window's thread has handled the message, so it
// depends on Delay serving the window.
TEST_F(DelayTest, TheWindowKeepsWorkingDuringTheDelay) {
    ::SetTimer(hwnd_, 1, 30, nullptr);
    std::atomic<bool> done{false};
    LRESULT sentResult = 0;
    // Another thread posts and sends to the window while the UI thread waits.
    std::thread other([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(40ms);
            ::PostMessageW(hwnd_, WM_APP, 0, 0);
        }
        sentResult = ::SendMessageW(hwnd_, WM_APP + 1, 0, 0);
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    TCommonFunctions::Delay(700);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Must follow the delay: joining does not handle sent messages, so joining first would leave
    // both threads waiting for each other. After it sentResult can be read without a lock.
    other.join();
    ::KillTimer(hwnd_, 1);

    EXPECT_GE(elapsed, 650ms);  // the deadline holds although messages keep waking the wait
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(probe_.posted, 5);
    EXPECT_EQ(probe_.sent, 1);
    EXPECT_EQ(sentResult, 42);
    EXPECT_TRUE(done);
    // A 30 ms timer could fire some 23 times in 700 ms; three are enough to show that timers run,
    // without depending on the machine's load.
    EXPECT_GE(probe_.timers, 3);
}

TEST_F(DelayTest, ProcessWindowsMessageQueueDispatchesEverythingPending) {
    for (int i = 0; i < 3; ++i) ::PostMessageW(hwnd_, WM_APP, 0, 0);
    TCommonFunctions::ProcessWindowsMessageQueue();
    EXPECT_EQ(probe_.posted, 3);
    MSG m;
    EXPECT_FALSE(::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
}

// ---- Own file name -----------------------------------------------------------------

TEST(TCommonFunctions, SelfFileNameAndPath) {
    wchar_t buf[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    EXPECT_EQ(TCommonFunctions::GetSelfFileName(), buf);
    const std::wstring path = TCommonFunctions::GetSelfPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), L'\\');
    // Path and name put together must give the full name again, with no backslash missing or
    // doubled.
    EXPECT_EQ(path + tk::ExtractFileName(buf), buf);
}

TEST(TCommonFunctions, SelfFileNameIsWholeBeyond256Characters) {
    // A folder chosen so that the program's full path is 258 characters: past
    // the old 256-character buffer, inside what any Windows can start.
    std::wstring dir = TempRoot() + L"kst_long";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring exeName = L"selfname.exe";
    // The folder's length without its closing backslash: 258 - 1 - 12 = 245.
    const size_t want = 258 - 1 - exeName.size();
    while (dir.size() + 1 < want) {
        // Adds folders of at most 60 characters, well below the limit for a single name. From a
        // length of 44, three steps of 61 lead to 227, and the last adds a backslash and 17
        // letters to reach 245.
        size_t n = std::min<size_t>(60, want - dir.size() - 1);
        dir += L"\\" + std::wstring(n, L'd');
        // A folder left by an earlier run is as good as a new one.
        ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring exe = dir + L"\\" + exeName;
    ASSERT_EQ(exe.size(), 258u);
    ASSERT_TRUE(::CopyFileW((TCommonFunctions::GetSelfPath() + exeName).c_str(), exe.c_str(), FALSE));
    // The helper gets this path as its argument and writes its own file name there; an old file is
    // deleted first so that it cannot pass for the new answer.
    const std::wstring out = TempRoot() + L"kst_selfname.txt";
    ::DeleteFileW(out.c_str());

    std::wstring cmd = L"\"" + exe + L"\" \"" + out + L"\"";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &si, &pi));
    tk::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    std::string bytes;
    ASSERT_TRUE(tk::ReadFileBytes(out, bytes));
    EXPECT_EQ(tk::ToWide(bytes, CP_UTF8), exe);
}

// ---- Assertion log -----------------------------------------------------------------

TEST(AssertionLog, RecordFormat) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 13;
    t.wMinute = 5;
    t.wSecond = 9;
    const std::wstring record =
        FormatAssertionRecord(L"列表为空", L"jobs\\ScriptJob.cpp", 1234, (const void*)0x0040ab0cu, t);
    ASSERT_EQ(record.front(), L'[');
    const size_t close = record.find(L']');
    ASSERT_NE(close, std::wstring::npos);
    // The stamp is checked just for its year, minute, second and a blank, which leaves the order
    // of the date's parts and the form of the hour open.
    const std::wstring stamp = record.substr(1, close - 1);
    EXPECT_NE(stamp.find(L"2024"), std::wstring::npos);
    EXPECT_NE(stamp.find(L"05"), std::wstring::npos);
    EXPECT_NE(stamp.find(L"09"), std::wstring::npos);
    EXPECT_NE(stamp.find(L' '), std::wstring::npos);  // date, a blank, time
    // The address has eight upper-case hex digits, filled up with zeros: 0x0040ab0c becomes
    // 0040AB0C.
    EXPECT_EQ(record.substr(close + 1),
              L"ErrorMsg=列表为空\r\n"
              L"ErrorAddress=0040AB0C\r\n"
              L"FileName=jobs\\ScriptJob.cpp\r\n"
              L"Row=1234\r\n");
    EXPECT_NE(FormatAssertionRecord(L"", L"", -5, nullptr, t).find(L"ErrorAddress=00000000\r\nFileName=\r\nRow=-5\r\n"),
              std::wstring::npos);
}

// The code range of this program, to check the reported address.
bool InOwnImage(uintptr_t address) {
    auto base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return address >= (uintptr_t)base && address < (uintptr_t)base + nt->OptionalHeader.SizeOfImage;
}

TEST(AssertionLog, FailedAssertionsAppendRecordsAndAbortSilently) {
    const std::wstring log = TCommonFunctions::GetSelfPath() + L"Debug_Log.Log";
    ::DeleteFileW(log.c_str());

    KASSERT(1 + 1 == 2, L"never logged");
    EXPECT_FALSE(tk::FileExists(log));

    // Each assertion stands on the line right after its __LINE__ + 1, and nothing may come between
    // them, or the Row check at the end fails.
    int firstLine = 0, secondLine = 0;
    EXPECT_THROW(
        {
            firstLine = __LINE__ + 1;
            KASSERT(false, L"第一个断言");
        },
        tk::EAbort);
    ASSERT_TRUE(tk::FileExists(log));
    EXPECT_THROW(
        {
            secondLine = __LINE__ + 1;
            KASSERT(1 > 2, L"second");
        },
        tk::EAbort);

    std::string bytes;
    ASSERT_TRUE(tk::ReadFileBytes(log, bytes));
    ::DeleteFileW(log.c_str());
    // Written in the ANSI code page.
    const std::wstring text = tk::ToWide(bytes, CP_ACP);
    // Converting back must give the same bytes, which shows that the log is whole text in that
    // code page.
    EXPECT_EQ(tk::FromWide(text, CP_ACP), bytes);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), L"\r\n\r\n");

    std::vector<std::wstring> records;
    // A blank line closes each record. The cut keeps the record's own line break and skips the
    // blank one: a break pair found at 2 gives a record of 4 characters, and the next starts at 6.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find(L"\r\n\r\n", pos);
        ASSERT_NE(end, std::wstring::npos);
        records.push_back(text.substr(pos, end + 2 - pos));
        pos = end + 4;
    }
    ASSERT_EQ(records.size(), 2u);
    const std::pair<const wchar_t*, int> expected[] = {{L"第一个断言", firstLine}, {L"second", secondLine}};
    for (size_t i = 0; i < 2; ++i) {
        const std::wstring& r = records[i];
        const auto lines = tk::SplitLines(r);
        ASSERT_EQ(lines.size(), 4u) << tk::FromWide(r, CP_UTF8);
        EXPECT_EQ(lines[0].front(), L'[');
        EXPECT_NE(lines[0].find(std::wstring(L"]ErrorMsg=") + expected[i].first), std::wstring::npos);
        // 13 characters for "ErrorAddress=" and 8 digits.
        ASSERT_EQ(lines[1].size(), 13u + 8u);
        EXPECT_EQ(lines[1].substr(0, 13), L"ErrorAddress=");
        const std::wstring hex = lines[1].substr(13);
        EXPECT_EQ(hex, tk::UpperAscii(hex));
        // The address must point into this program, where the assertion failed, and not be null or
        // lie in some other module.
        EXPECT_TRUE(InOwnImage(std::stoul(hex, nullptr, 16))) << tk::FromWide(hex, CP_UTF8);
        EXPECT_EQ(lines[2].substr(0, 9), L"FileName=");
        EXPECT_NE(lines[2].find(L"uCommon_test.cpp"), std::wstring::npos);
        EXPECT_EQ(lines[3], L"Row=" + std::to_wstring(expected[i].second));
    }
}

}  // namespace
