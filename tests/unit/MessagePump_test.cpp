/*
 * Checks that the toolkit's message pump keeps a window alive, both while waiting for a deadline
 * and when emptying the queue. A probe window counts the messages that reach its procedure, and
 * the fixture makes a fresh window and fresh counters for each test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "toolkit/Application.h"


namespace {

using namespace std::chrono_literals;

// ---- The pump with a deadline -------------------------------------------------

struct Probe {
    std::atomic<int> posted{0}, sent{0}, timers{0};
};

// Not in the window's user data: the toolkit reads that slot as its own.
Probe* gProbe = nullptr;

// gProbe is null while the window is being created and after TearDown, so the counters are skipped
// then. The 42 travels back to the thread that called SendMessageW.
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Probe* p = gProbe;
    if (p) {
        if (msg == WM_APP) ++p->posted;
        if (msg == WM_APP + 1) {
            ++p->sent;
            return 42;
        }
        if (msg == WM_TIMER) ++p->timers;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

class DelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class stays registered after the first test; registering it again fails harmlessly,
        // so that result is not looked at.
        WNDCLASSW wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KstDelayProbe";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowW(L"KstDelayProbe", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_TRUE(hwnd_);
        gProbe = &probe_;
        // Empties the queue of what creating the window left, so a test starts with nothing
        // pending.
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    }
    void TearDown() override {
        ::DestroyWindow(hwnd_);
        // Cleared after DestroyWindow, which still sends messages through ProbeProc while probe_
        // exists.
        gProbe = nullptr;
    }
    HWND hwnd_ = nullptr;
    Probe probe_;
};

TEST_F(DelayTest, TheWindowKeepsWorkingWhileThePumpWaitsForItsDeadline) {
    ::SetTimer(hwnd_, 1, 30, nullptr);
    std::atomic<bool> done{false};
    LRESULT sentResult = 0;
    // Another thread posts and sends to the window while the UI thread waits.
    std::thread other([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(40ms);
            ::PostMessageW(hwnd_, WM_APP, 0, 0);
        }
        // Returns only once the UI thread has handled the message, so it would hang if the pump
        // did not run.
        sentResult = ::SendMessageW(hwnd_, WM_APP + 1, 0, 0);
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    tk::Application::PumpUntil(nullptr, 700);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The join must follow the pump: joining first would block the UI thread while the other
    // thread waits for it in SendMessageW.
    other.join();
    ::KillTimer(hwnd_, 1);

    EXPECT_GE(elapsed, 650ms);  // the deadline holds although messages keep waking the wait
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(probe_.posted, 5);
    EXPECT_EQ(probe_.sent, 1);
    EXPECT_EQ(sentResult, 42);
    EXPECT_TRUE(done);
    // A 30 ms timer could fire some twenty times in 700 ms; asking for three leaves room for a
    // slow machine.
    EXPECT_GE(probe_.timers, 3);
}

TEST_F(DelayTest, ProcessWindowsMessageQueueDispatchesEverythingPending) {
    for (int i = 0; i < 3; ++i) ::PostMessageW(hwnd_, WM_APP, 0, 0);
    tk::Application::DeliverPendingMessages();
    EXPECT_EQ(probe_.posted, 3);
    MSG m;
    // PM_NOREMOVE just looks: the queue must be empty once the call has returned.
    EXPECT_FALSE(::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
}


}  // namespace

