// The console component against real processes: DosCmdProducer.exe (beside
// this program) writes what each test asks for, and waits on named events
// where a test needs a read to end at a given place.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "doscommand/DosCommand.h"
#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using Piece = TLineSplitter::Piece;
using Pieces = std::vector<Piece>;

void PrintTo(const Piece& p, std::ostream* os) {
    *os << (p.type == otEntireLine ? "E\"" : "B\"") << tk::FromWide(p.text, CP_UTF8) << "\"";
}

namespace {

Piece E(const std::wstring& s) { return {s, otEntireLine}; }
Piece B(const std::wstring& s) { return {s, otBeginningOfLine}; }
std::string Gbk(const std::wstring& s) { return tk::FromWide(s, 936); }

std::wstring BinDir() {
    wchar_t buf[MAX_PATH];
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return tk::ExtractFilePath(buf);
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
    for (const auto& s : steps) cmd += L" " + tk::ToWide(s);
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
    tk::UniqueHandle handle;
};

void PumpFor(DWORD ms) {
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
}

tk::UniqueHandle OpenForWait(DWORD pid) {
    return tk::UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
}

// The whole lines only. The command interpreter writes a line's text and
// its line end separately; on a busy machine its beginning may come first.
Pieces Whole(const Pieces& pieces) {
    Pieces out;
    for (const auto& p : pieces)
        if (p.type == otEntireLine) out.push_back(p);
    return out;
}

DWORD ExitCode(HANDLE process) {
    DWORD code = 12345;
    ::GetExitCodeProcess(process, &code);
    return code;
}

class DosCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        cmd.OnNewLine = [this](TDosCommand* sender, const std::wstring& line, TOutputType type) {
            EXPECT_EQ(sender, &cmd);
            got.push_back({line, type});
            if (onLine) onLine(line, type);
        };
    }
    void TearDown() override { cmd.Stop(); }

    TDosCommand cmd;
    Pieces got;
    std::function<void(const std::wstring&, TOutputType)> onLine;
};

std::vector<std::wstring> g_reported;  // what reached the application's error report
void RecordReport(const std::wstring& message) noexcept { g_reported.push_back(message); }

TEST_F(DosCommandTest, LineEndsNulBytesStandardErrorAndUnfinishedLastLine) {
    g_reported.clear();
    tk::Application::SetErrorReport(RecordReport);
    tk::ScopeExit restore([] { tk::Application::SetErrorReport(nullptr); });
    NamedEvent sawD("d"), sawBeginning("par");
    onLine = [&](const std::wstring& line, TOutputType type) {
        if (line == L"d") sawD.Set();  // the read ended inside a CR LF pair
        if (line == L"par" && type == otBeginningOfLine) sawBeginning.Set();
        // Errors of the handler reach the application's report (the silent
        // abort excepted); the lines after them still come.
        if (line == L"b") throw std::runtime_error("handler failed");
        if (line == L"c") throw tk::Exception(L"handler failed");
        if (line == L"ef") throw tk::EAbort();
    };
    cmd.CommandLine = Producer({X("a\r\nb\rc\nd\r"), sawD.Wait(), X(std::string("\ne\0f\r\n\r\n", 8)),
                                "e:" + Hex("err\n"), X("par"), sawBeginning.Wait(), X("tial\r\n"), X("last"), "rc:5"});
    EXPECT_EQ(cmd.Execute2(), 5u);
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_EQ(got, (Pieces{E(L"a"), E(L"b"), E(L"c"), E(L"d"), E(L"ef"), E(L""), E(L"err"), B(L"par"),
                           E(L"partial"), B(L"last")}));
    EXPECT_EQ(g_reported, (std::vector<std::wstring>{L"handler failed", L"handler failed"}));
}

TEST_F(DosCommandTest, ChineseTextSplitInsideACharacter) {
    ASSERT_EQ(::GetACP(), 936u) << "the rig runs Wine with the Chinese code page";
    NamedEvent sawBeginning("gbk");
    onLine = [&](const std::wstring&, TOutputType type) {
        if (type == otBeginningOfLine) sawBeginning.Set();
    };
    std::string cuo = Gbk(L"错");
    cmd.CommandLine = Producer({X(Gbk(L"编译") + cuo.substr(0, 1)), sawBeginning.Wait(),
                                X(cuo.substr(1) + Gbk(L"误：致命") + "\r\n")});
    cmd.Execute2();
    EXPECT_EQ(got, (Pieces{B(L"编译"), E(L"编译错误：致命")}));
}

TEST_F(DosCommandTest, StopFromInsideTheHandler) {
    tk::UniqueHandle process;
    onLine = [&](const std::wstring& line, TOutputType) {
        if (!process) process = OpenForWait(cmd.ProcessId());
        if (line == L"STOP") {
            cmd.Stop();
            EXPECT_FALSE(cmd.IsRunning());
            EXPECT_EQ(cmd.ProcessId(), 0u);
        }
    };
    // The lines after STOP come in the same read: the rest of the batch is dropped.
    cmd.CommandLine = Producer({X("one\r\ntwo\r\nSTOP\r\nafter\r\nmore\r\n"), "tick:20"});
    cmd.Execute2();
    ASSERT_TRUE(process);
    EXPECT_EQ(::WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(process.get()), 0u);
    PumpFor(300);  // nothing late either
    EXPECT_EQ(got, (Pieces{E(L"one"), E(L"two"), E(L"STOP")}));
}

TDosCommand* g_stopTarget = nullptr;
tk::UniqueHandle g_stopped;
DWORD g_stopTick = 0;

void CALLBACK StopTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_stopTarget || !g_stopTarget->IsRunning()) return;
    g_stopped = OpenForWait(g_stopTarget->ProcessId());
    g_stopTick = ::GetTickCount();
    g_stopTarget->Stop();
}

TEST_F(DosCommandTest, StopWhileExecute2WaitsEndsTheProcessPromptly) {
    // The stop arrives while Execute2 waits for a program that writes
    // nothing, as a click on the stop button would.
    g_stopTarget = &cmd;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 300, StopTimer);
    cmd.CommandLine = Producer({"silent"});
    cmd.Execute2();
    ::KillTimer(nullptr, timer);
    g_stopTarget = nullptr;
    ASSERT_TRUE(g_stopped);
    EXPECT_EQ(::WaitForSingleObject(g_stopped.get(), 5000), WAIT_OBJECT_0);
    EXPECT_LT(::GetTickCount() - g_stopTick, 2000u);
    EXPECT_EQ(ExitCode(g_stopped.get()), 0u);
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_TRUE(got.empty());
    g_stopped.reset();
}

TEST_F(DosCommandTest, ExecuteStopsTheRunInProgressFirst) {
    cmd.CommandLine = Producer({"silent"});
    cmd.Execute();
    tk::UniqueHandle first = OpenForWait(cmd.ProcessId());
    ASSERT_TRUE(first);
    cmd.Execute();
    tk::UniqueHandle second = OpenForWait(cmd.ProcessId());
    ASSERT_TRUE(second);
    EXPECT_EQ(::WaitForSingleObject(first.get(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(first.get()), 0u);
    EXPECT_TRUE(cmd.IsRunning());
    EXPECT_EQ(::WaitForSingleObject(second.get(), 0), (DWORD)WAIT_TIMEOUT);
    cmd.Stop();
    EXPECT_EQ(::WaitForSingleObject(second.get(), 5000), WAIT_OBJECT_0);
    cmd.Stop();  // idle: nothing happens
    EXPECT_FALSE(cmd.IsRunning());
}

// A window of the test's own: a chain of posted messages and a timer must
// keep running while Execute2 waits for a producer that writes as fast as it can.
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

TEST_F(DosCommandTest, Execute2KeepsTheWindowResponsive) {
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
    onLine = [&](const std::wstring&, TOutputType) { r.OnLine(); };

    // The producer floods until the window has had its messages (30 s at most).
    cmd.CommandLine = Producer({"until:" + done.name});
    cmd.Execute2();
    ::KillTimer(r.hwnd, 1);
    ::DestroyWindow(r.hwnd);

    EXPECT_GE(r.posted, Responsiveness::kPosts);
    EXPECT_GE(r.ticks, Responsiveness::kTicks);
    // Every whole line, in order.
    size_t n = 0;
    for (const auto& p : got) {
        if (p.type != otEntireLine) continue;
        ASSERT_EQ(p.text, L"line " + std::to_wstring(++n));
    }
    EXPECT_GE(n, Responsiveness::kLines);
}

TEST_F(DosCommandTest, ARunStartedFromTheHandlerIsWaitedForToo) {
    tk::UniqueHandle first;
    std::wstring second = Producer({"s:300", X("second 1\r\nsecond 2\r\n")});
    onLine = [&](const std::wstring& line, TOutputType) {
        if (line == L"first") {
            first = OpenForWait(cmd.ProcessId());
            // What a stop does: a new run at once, not waited for here.
            cmd.CommandLine = second;
            cmd.Execute();
        }
    };
    cmd.CommandLine = Producer({X("first\r\nfirst dropped\r\n"), "silent"});
    cmd.Execute2();
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_EQ(got, (Pieces{E(L"first"), E(L"second 1"), E(L"second 2")}));
    ASSERT_TRUE(first);
    EXPECT_EQ(::WaitForSingleObject(first.get(), 5000), WAIT_OBJECT_0);
}

std::vector<std::wstring> g_errors;

TEST_F(DosCommandTest, StartFailureIsReportedAndTheRunCountsAsEnded) {
    auto saved = TDosCommand::ShowStartError;
    TDosCommand::ShowStartError = [](const std::wstring& m) { g_errors.push_back(m); };
    cmd.CommandLine = L"C:\\no such folder\\nothing.exe";
    cmd.Execute2();
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_EQ(g_errors, std::vector<std::wstring>{L"C:\\no such folder\\nothing.exe doesn't exist."});

    // An empty command line does nothing at all, not even stop the run in progress.
    cmd.CommandLine = Producer({"silent"});
    cmd.Execute();
    DWORD pid = cmd.ProcessId();
    cmd.CommandLine.clear();
    cmd.Execute();
    EXPECT_TRUE(cmd.IsRunning());
    EXPECT_EQ(cmd.ProcessId(), pid);
    cmd.Stop();
    EXPECT_EQ(g_errors.size(), 1u);
    TDosCommand::ShowStartError = saved;
}

TEST_F(DosCommandTest, TheProcessInheritsFolderAndEnvironmentAndGetsASilentInput) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"doscmd cwd " + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
    ::SetEnvironmentVariableW(L"KESTRUNE_PROBE", L"42");

    // Handed over as it stands: the command interpreter sees its own syntax.
    cmd.CommandLine = L"cmd.exe /c echo probe=%KESTRUNE_PROBE%& cd";
    cmd.Execute2();
    EXPECT_EQ(Whole(got), (Pieces{E(L"probe=42"), E(dir)}));

    got.clear();
    cmd.CommandLine = Producer({"stdin", "console"});
    cmd.Execute2();
    EXPECT_EQ(got, (Pieces{E(L"stdin pipe avail=0"), E(L"console hidden")}));
    ::SetCurrentDirectoryW(temp);
    ::RemoveDirectoryW(dir.c_str());
}

TEST_F(DosCommandTest, ABarePathWithBlanksRunsThatFileOnly) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + L"doscmd" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    std::wstring folder = root + L"job files\\";
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring script = folder + L"k3Jd9aQz.X1b.bat";
    tk::WriteFileBytes(script, "@echo off\r\necho script ran\r\n");
    // What the start would find first along the bare path.
    ASSERT_TRUE(::CopyFileW((BinDir() + L"DosCmdProducer.exe").c_str(), (root + L"job.exe").c_str(), FALSE));

    cmd.CommandLine = script;
    cmd.Execute2();
    EXPECT_EQ(Whole(got), (Pieces{E(L"script ran")}));
    EXPECT_EQ(cmd.CommandLine, script);

    ::DeleteFileW(script.c_str());
    ::DeleteFileW((root + L"job.exe").c_str());
    ::RemoveDirectoryW(folder.c_str());
    ::RemoveDirectoryW(root.c_str());
}

}  // namespace
