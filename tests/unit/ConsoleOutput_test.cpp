#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "console/ConsoleOutput.h"
#include "console/StopRequest.h"
#include "fixtures/lib/Fixtures.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "keptstate/OperationLog.h"

namespace {

// What a console would show, as a script of writes: text as written, and
// "<clear>" where the cursor's line was blanked.
class FakeConsole : public kc::Stream {
public:
    explicit FakeConsole(int columns = 80) : columns_(columns) {}
    bool IsConsole() const override { return true; }
    void WriteText(std::wstring_view text) override { script += text; }
    void WriteBytes(std::string_view) override { ADD_FAILURE() << "bytes written to a console"; }
    void ClearLine() override { script += L"<clear>"; }
    int Columns() const override { return columns_; }
    std::wstring script;

private:
    int columns_;
};

class FakeRedirect : public kc::Stream {
public:
    bool IsConsole() const override { return false; }
    void WriteText(std::wstring_view) override { ADD_FAILURE() << "text written to a redirected stream"; }
    void WriteBytes(std::string_view bytes) override { this->bytes += bytes; }
    std::string bytes;
};

TEST(ConsoleOutput, RedirectedLinesAllInOneCodePage) {
    // "编译" fits code page 936; "€" does not fit 936 but fits 1252; "✓" fits
    // neither: a stream never changes its encoding for a line, what does not
    // fit is named by its code point.
    const std::wstring chinese = L"编译 xe2 完成";
    struct Case {
        std::wstring line;
        UINT codePage;
        std::string bytes;
    };
    const Case cases[] = {
        {chinese, 936, base::FromWide(chinese, 936)},
        {chinese, 437, "<U+7F16><U+8BD1> xe2 <U+5B8C><U+6210>"},
        {L"100 \u20ac", 1252, "100 \x80"},
        {L"\u2713 编译", 936, "<U+2713> " + base::FromWide(L"编译", 936)},
        {chinese, CP_UTF8, base::FromWide(chinese, CP_UTF8)},
        // A best-fit stand-in is no fit: "ő" must not become "o" in 936.
        {L"Erd\u0151s", 936, "Erd<U+0151>s"},
        // A character beyond the first plane is one code point.
        {L"\U0001F600!", 936, "<U+1F600>!"},
    };
    for (const auto& c : cases) EXPECT_EQ(kc::EncodeLine(c.line, c.codePage), c.bytes) << c.bytes;

    FakeRedirect out, err;
    kc::ConsoleOutput output(out, err, 936);
    output.Line(chinese);
    output.Line(L"\u2713");
    output.Error(L"\u2713 编译");
    EXPECT_EQ(out.bytes, base::FromWide(chinese + L"\r\n", 936) + "<U+2713>\r\n");
    EXPECT_EQ(err.bytes, "<U+2713> " + base::FromWide(L"编译\r\n", 936));
    // As --utf8 asks: every line UTF-8.
    FakeRedirect utfOut, utfErr;
    kc::ConsoleOutput utf(utfOut, utfErr, 936);
    utf.UseCodePage(CP_UTF8);
    utf.Line(chinese);
    utf.Line(L"\u2713");
    EXPECT_EQ(utfOut.bytes, base::FromWide(chinese + L"\r\n\u2713\r\n", CP_UTF8));
}

TEST(ConsoleOutput, ProgressRewritesOneConsoleLine) {
    FakeConsole console;
    kc::ConsoleOutput output(console, console, 936);
    output.Progress(L"xe2 10%");
    output.Progress(L"xe2 10%");  // no change: nothing written
    output.Progress(L"xe2 20%");
    output.Line(L"[错误] Fatal: F1026");  // the progress line makes room and comes back
    output.Progress(L"xe2 30%");
    output.EndProgress();
    output.Line(L"完成");
    EXPECT_EQ(console.script,
              L"xe2 10%<clear>xe2 20%<clear>[错误] Fatal: F1026\r\nxe2 20%<clear>xe2 30%<clear>完成\r\n");
}

TEST(ConsoleOutput, ProgressFitsTheConsoleWidth) {
    // Wide characters take two cells: 9 columns leave 8 cells for the text.
    FakeConsole console(9);
    kc::ConsoleOutput output(console, console, 936);
    output.Progress(L"编译xe2 50%");
    EXPECT_EQ(console.script, L"编译xe2 ");
    EXPECT_EQ(kc::DisplayWidth(L"编译xe2"), 7);
}

TEST(ConsoleOutput, RedirectedProgressIsOneLineEveryThirtySecondsAtMost) {
    // A build runner's log: no stream of counts, but a sign of life now and
    // then, on standard output with the results.
    FakeRedirect out, err;
    kc::ConsoleOutput output(out, err, 936);
    ULONGLONG now = 1000;
    output.SetClock([&] { return now; });
    output.Progress(L"[1/250] d12 32位 1/250");  // at the start: nothing yet
    now += 29999;
    output.Progress(L"[80/250] d12 32位 80/250");
    now += 1;
    output.Progress(L"[81/250] d12 32位 81/250");  // 30 s since the start
    output.Progress(L"[82/250] d12 32位 82/250");
    output.Line(L"line");
    now += 45000;
    output.Progress(L"[82/250] d12 32位 82/250");  // where the run is now
    output.Progress(L"[200/250] d12 32位 200/250");
    now += 30000;
    output.Progress(L"[200/250] d12 32位 200/250");
    now += 30000;
    output.Progress(L"[200/250] d12 32位 200/250");  // no change: nothing
    output.EndProgress();
    EXPECT_EQ(out.bytes, base::FromWide(L"[81/250] d12 32位 81/250\r\nline\r\n[82/250] d12 32位 82/250\r\n"
                                      L"[200/250] d12 32位 200/250\r\n", 936));
    EXPECT_EQ(err.bytes, "");
}

TEST(ConsoleOutput, ARefusalHasItsCodeOnStandardErrorOnly) {
    FakeRedirect out, err;
    kc::ConsoleOutput output(out, err, 936);
    output.Refuse(L"K205", L"错误：日志文件不能写。error: the log cannot be written.");
    EXPECT_EQ(out.bytes, "");
    EXPECT_EQ(err.bytes, base::FromWide(L"Kestrune: error K205: 日志文件不能写。error: the log cannot be written.\r\n", 936));
    ASSERT_EQ(output.Refusals().size(), 1u);
    EXPECT_EQ(output.Refusals()[0].code, L"K205");
    EXPECT_EQ(output.Refusals()[0].text, L"日志文件不能写。error: the log cannot be written.");
}

TEST(ConsoleOutput, LogFileHoldsStandardOutputInUtf8) {
    std::wstring dir = fx::NewTempFolder(L"log");
    std::wstring path = dir + L"构建.log";
    base::WriteFileBytes(path, "old content that must go");
    FakeRedirect out, err;
    {
        kc::ConsoleOutput output(out, err, 936);
        std::wstring reason;
        ASSERT_TRUE(output.OpenLog(path, reason));
        output.Line(L"正在编译 xe2");
        output.Progress(L"xe2 50%");
        output.Error(L"错误：refused");
        output.Line(L"\u2713 done");
        output.Text(L"help text\nis not the log\n");
    }
    // The lines of standard error too, so that the log says why a run ended;
    // not the progress, not the help.
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, base::FromWide(L"正在编译 xe2\r\n错误：refused\r\n\u2713 done\r\n", CP_UTF8));

    kc::ConsoleOutput output(out, err, 936);
    std::wstring reason;
    EXPECT_FALSE(output.OpenLog(dir + L"no such folder\\x.log", reason));
    EXPECT_FALSE(reason.empty());
    fx::RemoveTree(dir);
}

TEST(ConsoleOutput, HandleStreamsTellPipesFromConsoles) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(::CreatePipe(&r, &w, nullptr, 0));
    base::UniqueHandle readEnd(r), writeEnd(w);
    {
        auto stream = kc::StreamForHandle(writeEnd.get());
        EXPECT_FALSE(stream->IsConsole());
        kc::ConsoleOutput output(*stream, *stream, 936);
        output.Line(L"编译");
    }
    writeEnd.reset();
    char buf[64];
    DWORD n = 0;
    ASSERT_TRUE(::ReadFile(readEnd.get(), buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), base::FromWide(L"编译\r\n", 936));

    // No handle at all: everything is taken and nothing breaks.
    auto none = kc::StreamForHandle(nullptr);
    kc::ConsoleOutput output(*none, *none, 936);
    output.Line(L"x");
}

// Pumps this thread's messages until `done` or the time is up.
template <typename F>
bool PumpUntil(F done, DWORD timeoutMs = 10000) {
    DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    return true;
}

TEST(StopRequest, ConsoleEventStopsOnTheCreatingThread) {
    const DWORD me = ::GetCurrentThreadId();
    DWORD calledOn = 0;
    int calls = 0;
    kc::StopRequest stop([&] {
        calledOn = ::GetCurrentThreadId();
        ++calls;
    });
    EXPECT_FALSE(stop.Requested());
    // The system calls the handler on a thread of its own.
    BOOL handled = FALSE;
    std::thread([&] { handled = kc::StopRequest::OnConsoleEvent(CTRL_BREAK_EVENT); }).join();
    EXPECT_TRUE(handled) << "the process must not be ended by the default handler";
    EXPECT_TRUE(stop.Requested());
    EXPECT_EQ(calls, 0) << "only in the creating thread's message wait";
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calledOn, me);
}

TEST(StopRequest, CloseEventWaitsForTheCleanUp) {
    int calls = 0;
    kc::StopRequest* self = nullptr;
    kc::StopRequest stop([&] {
        ++calls;
        self->Finished();
    });
    self = &stop;
    bool returned = false;
    std::thread system([&] {
        kc::StopRequest::OnConsoleEvent(CTRL_CLOSE_EVENT);
        returned = true;
    });
    // The handler holds the close back until the stop has run here.
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    system.join();
    EXPECT_TRUE(returned);
}

TEST(StopRequest, NoRequestNoHandler) {
    // With no run in progress the default handling applies.
    EXPECT_FALSE(kc::StopRequest::OnConsoleEvent(CTRL_C_EVENT));
}

}  // namespace

namespace {

TEST(ConsoleOutput, QuietAndVerbosePrintWhatTheyPromiseAndTheLogsKeepTheRun) {
    struct Case {
        kc::Verbosity verbosity;
        const char* printed;  // of the lines key, step, detail
        const char* logged;
        bool progress;
    };
    const Case cases[] = {
        {kc::Verbosity::Quiet, "key\r\n", "key\r\nstep\r\n", false},
        {kc::Verbosity::Normal, "key\r\nstep\r\n", "key\r\nstep\r\n", true},
        {kc::Verbosity::Verbose, "key\r\nstep\r\ndetail\r\n", "key\r\nstep\r\ndetail\r\n", true},
    };
    const std::wstring folder = fx::NewTempFolder(L"verbosity");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        FakeRedirect out, err;
        kc::ConsoleOutput output(out, err, 936);
        output.SetVerbosity(c.verbosity);
        const std::wstring copy = folder + L"copy" + std::to_wstring(n++) + L".log";
        std::wstring reason;
        ASSERT_TRUE(output.OpenLog(copy, reason));
        OperationLog kept;
        ASSERT_TRUE(kept.Open(folder, L"编译" + std::to_wstring(n), SYSTEMTIME{.wYear = 2026, .wMonth = 1, .wDay = 1}));
        output.KeepIn(&kept);
        ULONGLONG now = 0;
        output.SetClock([&] { return now; });
        now = kc::kProgressLineEveryMs;
        output.Progress(L"[2/5] xe2");
        output.Line(L"key", kc::Weight::Key);
        output.Line(L"step");
        output.Line(L"detail", kc::Weight::Detail);
        output.KeepIn(nullptr);
        output.Line(L"after", kc::Weight::Key);
        kept.Close();
        EXPECT_EQ(out.bytes, std::string(c.progress ? "[2/5] xe2\r\n" : "") + c.printed + "after\r\n");
        EXPECT_EQ(err.bytes, "");
        std::string bytes;
        ASSERT_TRUE(base::ReadFileBytes(kept.Path(), bytes));
        const std::string progress = c.progress ? "[2/5] xe2\r\n" : "";  // a line printed is a line logged
        EXPECT_EQ(bytes, "\xEF\xBB\xBF" + progress + c.logged) << "the kept log stops where it is let go";
        output.OpenLog(folder + L"other.log", reason);  // the copy is closed
        ASSERT_TRUE(base::ReadFileBytes(copy, bytes));
        EXPECT_EQ(bytes, progress + c.logged + "after\r\n");
    }
}

}  // namespace
