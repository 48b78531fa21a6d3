/*
 * Sets up what a scenario works with and turns failures into readable errors. The helpers create
 * folders, files and a fake IDE; StartKestrune then launches the program and returns once its main
 * window shows. Unmet needs such as an unwritable file throw DriverError. Beside them a listener,
 * registered before main runs, saves one screenshot for a failing test.
 */
#include "tests/ui/driver/Scenario.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace ui {

namespace {

// A failed scenario leaves a picture of the screen at its first failure in
// its prefix, which the rig keeps when a test fails:
// drive_c/kt/failed-<suite>.<test>.bmp.
class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { taken_ = false; }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        // Later failures in the same test are ignored, so the picture shows the state at the first
        // one.
        if (!result.failed() || taken_) return;
        taken_ = true;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A failure outside a running test has no name to save under.
        if (!test) return;
        std::wstring name = L"C:\\kt\\failed-" + base::ToWide(test->test_suite_name(), CP_UTF8) + L"." +
                            base::ToWide(test->name(), CP_UTF8) + L".bmp";
        ::CreateDirectoryW(L"C:\\kt", nullptr);
        ::Sleep(500);  // a window shown a moment ago may not be painted yet
        if (SaveScreenshot(name)) printf("screen at the failure: %s\n", Narrow(name).c_str());
    }
    bool taken_ = false;
};

// Initialising this constant is what registers the listener. The list of listeners takes ownership
// of the object, so nothing here deletes it.
const bool kScreenshotListener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
    return true;
}();

}  // namespace

std::wstring MakeFolder(const std::wstring& path) {
    std::wstring p = path;
    if (p.empty() || p.back() != L'\\') p += L'\\';
    fx::CreateFolders(p);
    return p;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    base::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD done = 0;
    if (!f || !::WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr) || done != bytes.size())
        throw DriverError("cannot write " + Narrow(path));
}

std::string ReadBytes(const std::wstring& path) {
    // Sharing for writing lets a file be read while the program still has it open for writing.
    base::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!f) throw DriverError("cannot read " + Narrow(path));
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(f.get(), buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
    return out;
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    // False for a missing path and for a folder.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

fx::FakeIde RegisterIde(const std::wstring& version) { return fx::RegisterFakeIde(version); }

std::unique_ptr<App> StartKestrune(const std::wstring& workDir, LaunchOptions options) {
    options.workDir = workDir.empty() ? MakeFolder(L"C:\\kt\\work") : workDir;
    auto app = std::make_unique<App>(options);
    if (!app->WaitMainWindow()) {
        // Running tells a slow start from a program that has already ended.
        std::string why = app->Running() ? "did not show its window in time" : "ended before its window showed";
        // Open dialogs go into the error as well, as their text often says why the window did not
        // come.
        for (const Window& d : app->Dialogs()) why += "; " + MessageBoxWindow(d).Describe();
        throw DriverError("Kestrune " + why);
    }
    return app;
}

}  // namespace ui
