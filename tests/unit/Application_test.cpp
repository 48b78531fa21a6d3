/*
 * Checks which answer a message box gives when a quit message ends it, when a button is pressed
 * and when it is closed. Showing a box blocks the test thread, so AskWhile starts a helper thread
 * that waits for the box with WaitBox and then acts on it through a callback. TakeQuit afterwards
 * looks for a WM_QUIT in the queue of the test thread.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <thread>

#include "toolkit/Application.h"

namespace {

TEST(CautiousAnswer, CancelNoOrAbort) {
    const struct {
        UINT flags;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON1, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
    };
    for (const auto& c : cases) EXPECT_EQ(tk::Application::CautiousAnswer(c.flags), c.answer) << std::hex << c.flags;
}

BOOL CALLBACK FindBox(HWND h, LPARAM p) {
    wchar_t cls[16] = {};
    ::GetClassNameW(h, cls, 16);
    // #32770 is the window class of system dialogs. TRUE goes on to the next window, so a box
    // still hidden is left for a later try of WaitBox.
    if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(h)) return TRUE;
    *reinterpret_cast<HWND*>(p) = h;
    return FALSE;
}

// The message box of this thread, once it is shown; null after the timeout.
HWND WaitBox(DWORD thread) {
    for (int i = 0; i < 1000; ++i) {
        HWND found = nullptr;
        ::EnumThreadWindows(thread, FindBox, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        ::Sleep(20);
    }
    return nullptr;
}

// Shows a box and does `act` to it from another thread once it is up.
int AskWhile(UINT flags, const std::function<void(DWORD thread, HWND box)>& act) {
    // Taken here because inside the lambda it would be the id of the helper.
    const DWORD self = ::GetCurrentThreadId();
    std::thread helper([&] {
        HWND box = WaitBox(self);
        if (box) act(self, box);
    });
    int answer = tk::Application::MessageBox(L"Go on?", L"Test", flags);
    helper.join();
    return answer;
}

bool TakeQuit() {
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

TEST(MessageBox, EndedByAQuitGivesTheCautiousAnswerAndKeepsTheQuit) {
    auto quit = [](DWORD thread, HWND) { ::PostThreadMessageW(thread, WM_QUIT, 0, 0); };
    for (UINT flags : {UINT(MB_OKCANCEL | MB_DEFBUTTON1), UINT(MB_YESNO), UINT(MB_YESNOCANCEL)}) {
        EXPECT_EQ(AskWhile(flags, quit), tk::Application::CautiousAnswer(flags)) << std::hex << flags;
        // Taking the quit also clears it, so it cannot end the box of the next round.
        EXPECT_TRUE(TakeQuit()) << "the quit was lost";
    }
}

TEST(MessageBox, AnAnswerGivenIsTheAnswer) {
    auto yes = [](DWORD, HWND box) { ::PostMessageW(box, WM_COMMAND, IDOK, 0); };
    // The default button is Cancel here, so IDOK comes from the posted command and not from the
    // default.
    EXPECT_EQ(AskWhile(MB_OKCANCEL | MB_DEFBUTTON2, yes), IDOK);
    // Closing the box itself is its Cancel.
    auto close = [](DWORD, HWND box) { ::PostMessageW(box, WM_CLOSE, 0, 0); };
    EXPECT_EQ(AskWhile(MB_OKCANCEL, close), IDCANCEL);
    EXPECT_FALSE(TakeQuit());
}

}  // namespace
