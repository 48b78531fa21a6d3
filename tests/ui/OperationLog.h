#pragma once
// The window's log as the operation scenarios follow it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "fixtures/lib/Fixtures.h"
#include "tests/ui/driver/UiDriver.h"

namespace ui {

inline std::wstring StatusText(const App& app) { return app.Status(IDC_STATUS_BAR).PanelText(0); }

// The status says `text`, alone or after the run's count ("[3/501] text").
inline bool StatusIs(const App& app, const std::wstring& text) {
    const std::wstring shown = StatusText(app);
    if (shown == text) return true;
    const size_t close = shown.find(L"] ");
    return shown.starts_with(L"[") && close != std::wstring::npos && shown.substr(close + 2) == text;
}

// The log without the line each run ends with, naming its log file (the
// Lasting scenarios look at that one).
inline std::vector<std::wstring> Log(const App& app) {
    return fx::WithoutLogFileLines(MemoLines(app.Control(IDC_LOG)));
}

// The log since `start`, as it stands.
inline std::vector<std::wstring> RawLogSince(const App& app, size_t start) {
    std::vector<std::wstring> all = Log(app);
    return start < all.size() ? std::vector<std::wstring>(all.begin() + (ptrdiff_t)start, all.end())
                              : std::vector<std::wstring>{};
}

// The log since `start`; each backup line is checked (its file is there,
// named after its version) and shown as fx::BackupLine, each list of
// registry changes shown as fx::ChangesLine.
inline std::vector<std::wstring> LogSince(const App& app, size_t start) {
    std::wstring faults;
    std::vector<std::wstring> lines =
        fx::WithBackupLinesShown(fx::WithChangeListsShown(RawLogSince(app, start), faults), faults);
    EXPECT_EQ(faults, L"");
    return lines;
}

// Install asks before it writes (once the pre-checks have spoken), when a
// version that runs changes something. After an install click: waits for
// the question, or for the run to get going or end without one; a question
// that comes is answered. False only when another box came (left open for
// the test) or nothing happened. `runsBefore`: the operations the status bar
// had recorded before the click, so that an idle button seen before the
// posted click was taken does not pass for a run that ended without asking.
inline testing::AssertionResult AnswerInstallQuestion(const App& app, int answer = IDOK, int runsBefore = -1) {
    Window bar;
    Window install = app.Control(IDC_INSTALL);
    const bool settled = WaitUntil(
        [&] {
            return !app.Dialogs().empty() || app.Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS) ||
                   (install.Text() == L"安装" && install.Enabled() &&
                    (runsBefore < 0 || app.Status(IDC_STATUS_BAR).OperationsStarted() > runsBefore));
        },
        60000, 10);
    if (!settled) return testing::AssertionFailure() << "the install neither asked nor ran";
    auto box = app.WaitMessageBox(200);
    if (!box) return testing::AssertionSuccess();
    if (box->Caption() != L"安装" || box->Text().rfind(L"请您确认是否安装Dev控件？", 0) != 0)
        return testing::AssertionFailure() << "another box: " << box->Describe();
    if (!box->Answer(answer) || !box->WaitClosed()) return testing::AssertionFailure() << "the question stayed open";
    return testing::AssertionSuccess();
}

}  // namespace ui
