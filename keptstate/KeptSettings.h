#pragma once
// What Kestrune remembers between runs, under HKEY_CURRENT_USER\Software\Kestrune:
// the suite folder chosen last, the options and where the window was. Whether a kept folder is
// still a suite folder is for the caller to decide.
#include <windows.h>

#include <string>

#include "keptstate/RunOptions.h"

// The options as kept, and the suite folder.
struct KeptSettings : RunOptions {
    std::wstring suiteFolder;  // empty: none kept
};

// The window's restored rectangle (screen pixels) and whether it was maximised.
struct KeptWindow {
    bool known = false;  // all four values are there
    RECT restored{};
    bool maximized = false;
};

class KeptSettingsStore {
public:
    static constexpr const wchar_t* kKey = L"Software\\Kestrune";

    explicit KeptSettingsStore(HKEY root = HKEY_CURRENT_USER, std::wstring key = kKey);
    // What is kept; a value that is missing or of another type reads as its default.
    KeptSettings Read() const;
    // Keeps all of them; false when the key cannot be made or a value not written.
    bool Write(const KeptSettings& settings) const;
    bool WriteSuiteFolder(const std::wstring& folder) const;
    // Every option of `options` a control shows (not the number of
    // compilers, which is set by hand), not the folder.
    bool WriteOptions(const RunOptions& options) const;
    KeptWindow ReadWindow() const;
    bool WriteWindow(const RECT& restored, bool maximized) const;
    // Drops the kept folder (one that is no longer valid); true when none is kept now.
    bool ForgetSuiteFolder() const;

    static constexpr const wchar_t* kSuiteFolder = L"SuiteFolder";
    static constexpr const wchar_t* kStopOnError = L"StopOnError";
    static constexpr const wchar_t* kDeleteBeforeCompile = L"DeleteBeforeCompile";
    static constexpr const wchar_t* kWin64 = L"Win64";
    static constexpr const wchar_t* kJobs = L"Jobs";
    static constexpr const wchar_t* kCppBuilder = L"CppBuilder";
    static constexpr const wchar_t* kDebugDcu = L"DebugDcu";
    static constexpr const wchar_t* kWindowLeft = L"WindowLeft";
    static constexpr const wchar_t* kWindowTop = L"WindowTop";
    static constexpr const wchar_t* kWindowWidth = L"WindowWidth";
    static constexpr const wchar_t* kWindowHeight = L"WindowHeight";
    static constexpr const wchar_t* kWindowMaximized = L"WindowMaximized";

private:
    HKEY root_;
    std::wstring key_;
};
