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

}  // namespace ui
