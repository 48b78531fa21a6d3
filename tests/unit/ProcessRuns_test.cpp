// The set of console runs against real processes: DosCmdProducer.exe (beside
// this program) writes what each test asks for, and waits on named events
// where a test needs a read to end at a given place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "processes/ProcessRuns.h"
#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

#include <tlhelp32.h>

using Piece = LineSplitter::Piece;
using Pieces = std::vector<Piece>;

void PrintTo(const Piece& p, std::ostream* os) {
    *os << (p.type == LinePart::Whole ? "E\"" : "B\"") << base::FromWide(p.text, CP_UTF8) << "\"";
}

namespace {

Piece E(const std::wstring& s) { return {s, LinePart::Whole}; }
Piece B(const std::wstring& s) { return {s, LinePart::Beginning}; }
std::string Gbk(const std::wstring& s) { return base::FromWide(s, 936); }

std::wstring BinDir() {
    wchar_t buf[MAX_PATH];
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return base::FolderOf(buf);
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}
std::string X(std::string_view bytes) { return "x:" + Hex(bytes); }

std::wstring Producer(std::initializer_list<std::string> steps) {
    std::wstring cmd = L"\"" + BinDir() + L"DosCmdProducer.exe\"";
    for (const auto& s : steps) cmd += L" " + base::ToWide(s);
    return cmd;
}

// An event the producer waits for.
struct NamedEvent {
    explicit NamedEvent(const char* tag)
        : name("Kestrune.DosCmdTest." + std::to_string(::GetCurrentProcessId()) + "." + tag),
          handle(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
    void Set() const { ::SetEvent(handle.get()); }
    std::string Wait() const { return "w:" + name; }
    std::string name;
    base::UniqueHandle handle;
};

void PumpFor(DWORD ms) {
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
}

base::UniqueHandle OpenForWait(DWORD pid) {
    return base::UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
}

// The whole lines only. The command interpreter writes a line's text and
// its line end separately; on a busy machine its beginning may come first.
Pieces Whole(const Pieces& pieces) {
    Pieces out;
    for (const auto& p : pieces)
        if (p.type == LinePart::Whole) out.push_back(p);
    return out;
}

DWORD ExitCode(HANDLE process) {
    DWORD code = 12345;
    ::GetExitCodeProcess(process, &code);
    return code;
}

// A producer's "pid N" line (its "pid" step): N; 0 for any other line.
DWORD PidLine(const std::wstring& line, LinePart type) {
    if (type != LinePart::Whole || line.rfind(L"pid ", 0) != 0) return 0;
    return (DWORD)std::wcstoul(line.c_str() + 4, nullptr, 10);
}

class ConsoleRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runs.OnLine = [this](ProcessRuns::RunId run, const std::wstring& line, LinePart type) {
            EXPECT_EQ(run, current);
            if (TookPid(run, line, type)) return;
            got.push_back({line, type});
            if (onLine) onLine(line, type);
        };
    }
    void TearDown() override { runs.StopAll(); }

    // Notes a "pid N" line of a run; true when it was one.
    bool TookPid(ProcessRuns::RunId run, const std::wstring& line, LinePart type) {
        const DWORD pid = PidLine(line, type);
        if (pid) pids[run] = pid;
        return pid != 0;
    }
    // The process of a run whose producer began with "pid", once its line came.
    base::UniqueHandle ProcessOf(ProcessRuns::RunId run) {
        tk::Application::PumpUntil([&] { return pids.count(run) > 0; }, 20000);
        return pids.count(run) ? OpenForWait(pids[run]) : base::UniqueHandle();
    }

    // Starts a run as the current one and waits for its end.
    DWORD RunToEnd(const std::wstring& commandLine) {
        current = runs.StartInBackground(commandLine);
        DWORD code = 0;
        runs.OnEnded = [&](ProcessRuns::RunId, DWORD exitCode) { code = exitCode; };
        tk::Application::PumpUntil([&] { return !runs.IsRunning(current); });
        runs.OnEnded = nullptr;
        return code;
    }

    ProcessRuns runs;
    ProcessRuns::RunId current = 0;
    std::map<ProcessRuns::RunId, DWORD> pids;
    Pieces got;
    std::function<void(const std::wstring&, LinePart)> onLine;
};

std::vector<std::wstring> g_reported;  // what reached the application's error report
void RecordReport(const std::wstring& message) noexcept { g_reported.push_back(message); }

TEST_F(ConsoleRunsTest, LineEndsNulBytesStandardErrorAndUnfinishedLastLine) {
    g_reported.clear();
    tk::Application::SetErrorReport(RecordReport);
    base::ScopeExit restore([] { tk::Application::SetErrorReport(nullptr); });
    NamedEvent sawD("d"), sawBeginning("par");
    onLine = [&](const std::wstring& line, LinePart type) {
        if (line == L"d") sawD.Set();  // the read ended inside a CR LF pair
        if (line == L"par" && type == LinePart::Beginning) sawBeginning.Set();
        // Errors of the handler reach the application's report (the silent
        // abort excepted); the lines after them still come.
        if (line == L"b") throw std::runtime_error("handler failed");
        if (line == L"c") throw base::Exception(L"handler failed");
        if (line == L"ef") throw base::SilentAbort();
    };
    EXPECT_EQ(RunToEnd(Producer({X("a\r\nb\rc\nd\r"), sawD.Wait(), X(std::string("\ne\0f\r\n\r\n", 8)),
                                 "e:" + Hex("err\n"), X("par"), sawBeginning.Wait(), X("tial\r\n"), X("last"), "rc:5"})),
              5u);
    EXPECT_FALSE(runs.IsRunning(current));
    EXPECT_EQ(got, (Pieces{E(L"a"), E(L"b"), E(L"c"), E(L"d"), E(L"ef"), E(L""), E(L"err"), B(L"par"),
                           E(L"partial"), B(L"last")}));
    EXPECT_EQ(g_reported, (std::vector<std::wstring>{L"handler failed", L"handler failed"}));
}

TEST_F(ConsoleRunsTest, ChineseTextSplitInsideACharacter) {
    ASSERT_EQ(::GetACP(), 936u) << "the rig runs Wine with the Chinese code page";
    NamedEvent sawBeginning("gbk");
    onLine = [&](const std::wstring&, LinePart type) {
        if (type == LinePart::Beginning) sawBeginning.Set();
    };
    std::string cuo = Gbk(L"错");
    RunToEnd(Producer({X(Gbk(L"编译") + cuo.substr(0, 1)), sawBeginning.Wait(),
                       X(cuo.substr(1) + Gbk(L"误：致命") + "\r\n")}));
    EXPECT_EQ(got, (Pieces{B(L"编译"), E(L"编译错误：致命")}));
}

TEST_F(ConsoleRunsTest, StopFromInsideTheHandler) {
    base::UniqueHandle process;
    onLine = [&](const std::wstring& line, LinePart) {
        if (!process) process = OpenForWait(pids[current]);
        if (line == L"STOP") {
            runs.Stop(current);
            EXPECT_FALSE(runs.IsRunning(current));
        }
    };
    // The lines after STOP come in the same read: the rest of the batch is dropped.
    RunToEnd(Producer({"pid", X("one\r\ntwo\r\nSTOP\r\nafter\r\nmore\r\n"), "tick:20"}));
    ASSERT_TRUE(process);
    EXPECT_EQ(::WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(process.get()), 0u);
    PumpFor(300);  // nothing late either
    EXPECT_EQ(got, (Pieces{E(L"one"), E(L"two"), E(L"STOP")}));
}

ProcessRuns* g_stopTarget = nullptr;
const ProcessRuns::RunId* g_stopRun = nullptr;
const std::map<ProcessRuns::RunId, DWORD>* g_stopPids = nullptr;
base::UniqueHandle g_stopped;
DWORD g_stopTick = 0;

// Fires again until the run's process is known.
void CALLBACK StopTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_stopTarget || !g_stopTarget->IsRunning(*g_stopRun) || !g_stopPids->count(*g_stopRun)) return;
    g_stopped = OpenForWait(g_stopPids->at(*g_stopRun));
    g_stopTick = ::GetTickCount();
    g_stopTarget->StopAll();
}

TEST_F(ConsoleRunsTest, StopWhileARunIsWaitedForEndsTheProcessPromptly) {
    // The stop arrives while the pump waits for a program that writes
    // nothing, as a click on the stop button would.
    g_stopTarget = &runs;
    g_stopRun = &current;
    g_stopPids = &pids;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 300, StopTimer);
    RunToEnd(Producer({"pid", "silent"}));
    ::KillTimer(nullptr, timer);
    g_stopTarget = nullptr;
    ASSERT_TRUE(g_stopped);
    EXPECT_EQ(::WaitForSingleObject(g_stopped.get(), 5000), WAIT_OBJECT_0);
    EXPECT_LT(::GetTickCount() - g_stopTick, 2000u);
    EXPECT_EQ(ExitCode(g_stopped.get()), 0u);
    EXPECT_FALSE(runs.IsRunning(current));
    EXPECT_TRUE(got.empty());
    g_stopped.reset();
}

TEST_F(ConsoleRunsTest, RunsSideBySideEachWithItsOwnLinesEndAndStop) {
    std::vector<std::pair<ProcessRuns::RunId, std::wstring>> lines;
    std::vector<std::pair<ProcessRuns::RunId, DWORD>> ends;
    runs.OnLine = [&](ProcessRuns::RunId run, const std::wstring& line, LinePart type) {
        if (!TookPid(run, line, type) && type == LinePart::Whole) lines.push_back({run, line});
    };
    runs.OnEnded = [&](ProcessRuns::RunId run, DWORD code) { ends.push_back({run, code}); };
    const ProcessRuns::RunId silent = runs.StartInBackground(Producer({"pid", "silent"}));
    const ProcessRuns::RunId a = runs.StartInBackground(Producer({X("a1\r\n"), "s:200", X("a2\r\n"), "rc:3"}));
    const ProcessRuns::RunId b = runs.StartInBackground(Producer({X("b1\r\nb2\r\n"), "rc:4"}));
    ASSERT_TRUE(silent && a && b);
    EXPECT_TRUE(runs.IsRunning(silent) && runs.IsRunning(a) && runs.IsRunning(b));
    base::UniqueHandle silentProcess = ProcessOf(silent);
    ASSERT_TRUE(silentProcess);
    tk::Application::PumpUntil([&] { return ends.size() == 2; }, 20000);
    auto of = [&](ProcessRuns::RunId run) {
        std::vector<std::wstring> out;
        for (const auto& [r, line] : lines)
            if (r == run) out.push_back(line);
        return out;
    };
    EXPECT_EQ(of(a), (std::vector<std::wstring>{L"a1", L"a2"}));
    EXPECT_EQ(of(b), (std::vector<std::wstring>{L"b1", L"b2"}));
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::pair<ProcessRuns::RunId, DWORD>>{{a, 3u}, {b, 4u}}));
    // The one still running goes on until it is stopped, and then ends.
    EXPECT_TRUE(runs.IsRunning(silent));
    EXPECT_EQ(::WaitForSingleObject(silentProcess.get(), 0), (DWORD)WAIT_TIMEOUT);
    runs.Stop(silent);
    EXPECT_EQ(::WaitForSingleObject(silentProcess.get(), 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(runs.IsRunning(silent) || runs.IsRunning(a) || runs.IsRunning(b));
    PumpFor(300);
    EXPECT_EQ(ends.size(), 2u) << "a stopped run sends no end";
    runs.Stop(silent);  // over: nothing happens
}

TEST_F(ConsoleRunsTest, WhatARunStartedEndsWithIt) {
    // The run starts a program that would run for ever, then waits a while
    // itself: once the run is over, nothing it started runs on.
    const std::wstring producer = L"\"" + BinDir() + L"DosCmdProducer.exe\"";
    const ProcessRuns::RunId run =
        runs.StartInBackground(L"cmd.exe /c start \"\" /b " + producer + L" silent & " + producer + L" s:2500");
    ASSERT_TRUE(run);
    PumpFor(1000);
    std::vector<base::UniqueHandle> started;
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W pe{sizeof(pe)};
    for (BOOL ok = ::Process32FirstW(snap, &pe); ok; ok = ::Process32NextW(snap, &pe))
        if (_wcsicmp(pe.szExeFile, L"DosCmdProducer.exe") == 0) started.push_back(OpenForWait(pe.th32ProcessID));
    ::CloseHandle(snap);
    ASSERT_EQ(started.size(), 2u) << "the run's programs did not start";
    tk::Application::PumpUntil([&] { return !runs.IsRunning(run); }, 20000);
    for (const auto& process : started) EXPECT_EQ(::WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
}

// A window of the test's own: a chain of posted messages and a timer must
// keep running while the pump waits for a producer that writes as fast as it can.
struct Responsiveness {
    HWND hwnd = nullptr;
    int posted = 0;
    int ticks = 0;
    size_t lines = 0;
    const NamedEvent* done = nullptr;
    static constexpr int kPosts = 200;
    static constexpr int kTicks = 5;
    static constexpr size_t kLines = 2000;

    // The chain and the timer start with the first line, so that all of
    // them happen while the output floods in.
    void OnLine() {
        if (lines++ == 0) {
            ::PostMessageW(hwnd, WM_APP, 0, 0);
            ::SetTimer(hwnd, 1, 10, nullptr);
        }
        Check();
    }
    void Check() {
        if (posted >= kPosts && ticks >= kTicks && lines >= kLines) done->Set();
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<Responsiveness*>(::GetWindowLongPtrW(h, 0));
        if (self && (m == WM_APP || m == WM_TIMER)) {
            if (m == WM_APP && ++self->posted < kPosts) ::PostMessageW(h, WM_APP, 0, 0);
            if (m == WM_TIMER) ++self->ticks;
            self->Check();
            return 0;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
};

TEST_F(ConsoleRunsTest, WaitingForARunKeepsTheWindowResponsive) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Responsiveness::Proc;
    wc.cbWndExtra = sizeof(void*);  // GWLP_USERDATA is the toolkit's
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DosCmdTestWindow";
    ::RegisterClassW(&wc);
    NamedEvent done("responsive");
    Responsiveness r;
    r.done = &done;
    r.hwnd = ::CreateWindowW(wc.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_TRUE(r.hwnd);
    ::SetWindowLongPtrW(r.hwnd, 0, reinterpret_cast<LONG_PTR>(&r));
    onLine = [&](const std::wstring&, LinePart) { r.OnLine(); };

    // The producer floods until the window has had its messages (30 s at most).
    RunToEnd(Producer({"until:" + done.name}));
    ::KillTimer(r.hwnd, 1);
    ::DestroyWindow(r.hwnd);

    EXPECT_GE(r.posted, Responsiveness::kPosts);
    EXPECT_GE(r.ticks, Responsiveness::kTicks);
    // Every whole line, in order.
    size_t n = 0;
    for (const auto& p : got) {
        if (p.type != LinePart::Whole) continue;
        ASSERT_EQ(p.text, L"line " + std::to_wstring(++n));
    }
    EXPECT_GE(n, Responsiveness::kLines);
}

TEST_F(ConsoleRunsTest, ARunStartedFromTheHandlerRunsToo) {
    base::UniqueHandle first;
    ProcessRuns::RunId second = 0;
    onLine = [&](const std::wstring& line, LinePart) {
        if (line == L"first") {
            first = OpenForWait(pids[current]);
            // What a stop does: the run let go, another one begun at once.
            runs.Stop(current);
            second = current = runs.StartInBackground(Producer({"s:300", X("second 1\r\nsecond 2\r\n")}));
        }
    };
    RunToEnd(Producer({"pid", X("first\r\nfirst dropped\r\n"), "silent"}));
    tk::Application::PumpUntil([&] { return second && !runs.IsRunning(second); }, 20000);
    EXPECT_FALSE(runs.IsRunning(second));
    EXPECT_EQ(got, (Pieces{E(L"first"), E(L"second 1"), E(L"second 2")}));
    ASSERT_TRUE(first);
    EXPECT_EQ(::WaitForSingleObject(first.get(), 5000), WAIT_OBJECT_0);
}

TEST_F(ConsoleRunsTest, AnEmptyCommandLineStartsNothingAndStopsNothing) {
    current = runs.StartInBackground(Producer({"pid", "silent"}));
    base::UniqueHandle process = ProcessOf(current);
    ASSERT_TRUE(process);
    EXPECT_EQ(runs.StartInBackground(L""), 0u);
    EXPECT_TRUE(runs.IsRunning(current));
    EXPECT_EQ(::WaitForSingleObject(process.get(), 0), (DWORD)WAIT_TIMEOUT);
    runs.StopAll();
    EXPECT_EQ(::WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
}

TEST_F(ConsoleRunsTest, RunsStartedInTheBackgroundComeAsTheOthersDoAndAStopCatchesThemAtOnce) {
    std::vector<std::pair<ProcessRuns::RunId, std::wstring>> lines;
    std::vector<std::pair<ProcessRuns::RunId, DWORD>> ends;
    runs.OnLine = [&](ProcessRuns::RunId run, const std::wstring& line, LinePart type) {
        if (type == LinePart::Whole) lines.push_back({run, line});
    };
    runs.OnEnded = [&](ProcessRuns::RunId run, DWORD code) { ends.push_back({run, code}); };
    // Whether it has a console is the caller's choice; the lines and the
    // end come either way.
    const ProcessRuns::RunId own = runs.StartInBackground(Producer({"console", X("own\r\n"), "rc:3"}));
    const ProcessRuns::RunId none = runs.StartInBackground(Producer({"console", "stdin", "rc:4"}), {}, false);
    // Let go of before its process may even exist: it never runs.
    const ProcessRuns::RunId stopped = runs.StartInBackground(Producer({"s:3000", X("late\r\n")}));
    ASSERT_TRUE(own && none && stopped);
    runs.Stop(stopped);
    tk::Application::PumpUntil([&] { return ends.size() == 2; }, 20000);
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::pair<ProcessRuns::RunId, DWORD>>{{own, 3u}, {none, 4u}}));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::pair<ProcessRuns::RunId, std::wstring>>{{own, L"console hidden"},
                                                                                 {own, L"own"},
                                                                                 {none, L"no console"},
                                                                                 {none, L"stdin pipe avail=0"}}));
    PumpFor(300);
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W pe{sizeof(pe)};
    int producers = 0;
    for (BOOL ok = ::Process32FirstW(snap, &pe); ok; ok = ::Process32NextW(snap, &pe))
        producers += _wcsicmp(pe.szExeFile, L"DosCmdProducer.exe") == 0;
    ::CloseHandle(snap);
    EXPECT_EQ(producers, 0) << "the stopped run's program runs on";
    EXPECT_FALSE(runs.IsRunning(own) || runs.IsRunning(none) || runs.IsRunning(stopped));
}

TEST_F(ConsoleRunsTest, ARunThatCannotStartSaysSoInPlaceOfItsEndAndShowsNothing) {
    g_reported.clear();
    tk::Application::SetErrorReport(RecordReport);
    base::ScopeExit restore([] { tk::Application::SetErrorReport(nullptr); });
    std::vector<ProcessRuns::RunId> notStarted;
    bool ended = false;
    runs.OnNotStarted = [&](ProcessRuns::RunId run) { notStarted.push_back(run); };
    runs.OnEnded = [&](ProcessRuns::RunId, DWORD) { ended = true; };
    const ProcessRuns::RunId run = runs.StartInBackground(L"C:\\no such folder\\nothing.exe", {}, false);
    ASSERT_NE(run, 0u);
    tk::Application::PumpUntil([&] { return !runs.IsRunning(run); }, 20000);
    EXPECT_EQ(notStarted, std::vector<ProcessRuns::RunId>{run});
    // The caller says it in its own words: nothing shown from here.
    EXPECT_EQ(g_reported, std::vector<std::wstring>{});
    PumpFor(100);
    EXPECT_FALSE(ended);
}

TEST_F(ConsoleRunsTest, TheProcessInheritsFolderAndEnvironmentAndGetsASilentInput) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"doscmd cwd " + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
    ::SetEnvironmentVariableW(L"KESTRUNE_PROBE", L"42");

    // Handed over as it stands: the command interpreter sees its own syntax.
    RunToEnd(L"cmd.exe /c echo probe=%KESTRUNE_PROBE%& cd");
    EXPECT_EQ(Whole(got), (Pieces{E(L"probe=42"), E(dir)}));

    got.clear();
    RunToEnd(Producer({"stdin", "console"}));
    EXPECT_EQ(got, (Pieces{E(L"stdin pipe avail=0"), E(L"console hidden")}));
    ::SetCurrentDirectoryW(temp);
    ::RemoveDirectoryW(dir.c_str());
}

TEST_F(ConsoleRunsTest, ABarePathWithBlanksRunsThatFileOnly) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + L"doscmd" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    std::wstring folder = root + L"job files\\";
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring script = folder + L"k3Jd9aQz.X1b.bat";
    base::WriteFileBytes(script, "@echo off\r\necho script ran\r\n");
    // What the start would find first along the bare path.
    ASSERT_TRUE(::CopyFileW((BinDir() + L"DosCmdProducer.exe").c_str(), (root + L"job.exe").c_str(), FALSE));

    RunToEnd(script);
    EXPECT_EQ(Whole(got), (Pieces{E(L"script ran")}));

    ::DeleteFileW(script.c_str());
    ::DeleteFileW((root + L"job.exe").c_str());
    ::RemoveDirectoryW(folder.c_str());
    ::RemoveDirectoryW(root.c_str());
}

}  // namespace
