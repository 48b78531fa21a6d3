#pragma once
// What the job engine tells and asks, shown in the main window's controls.
// Kept apart from the window: the engine reaches the window through this
// class only, and the window drives the engine.
#include <array>
#include <memory>
#include <string>

#include "jobs/JobEvents.h"
#include "jobs/Operations.h"
#include "toolkit/Controls.h"
#include "toolkit/Taskbar.h"

// The controls the engine's reports change.
struct WindowControls {
    tk::Form& form;
    tk::Memo& log;
    tk::StatusBar& statusBar;
    tk::CheckListBox& versionList;
    // What the list shows: its item i is ides[i] (a version started selects
    // its own row).
    const std::vector<InstalledIde>& ides;
    tk::GroupBox& optionsGroup;
    // Each operation's button, in the order of OperationKind.
    std::array<tk::Button*, 3> operationButtons;
};

class WindowEvents : public JobEvents {
public:
    explicit WindowEvents(const WindowControls& controls);

    // Idle: everything can be used. Busy: only the running operation's
    // button (its stop), when one runs.
    void SetControlsIdle(bool idle, const Operation* running = nullptr);
    tk::Button& ButtonOf(OperationKind kind);

    void Log(const std::wstring& line) override;
    void LogLines(const std::vector<std::wstring>& lines) override;
    void Status(const std::wstring& text) override;
    void VersionStarted(const std::wstring& version) override;
    void ProgressStarted() override;
    void ProgressMoved(int position) override;
    void ProgressEnded() override;
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult result, const std::vector<std::wstring>&) override;
    void StepsProgressed(const StepProgress& progress) override;
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override;
    void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    // The question says how many values of which keys change for each
    // version; its Help button opens the whole list over the question.
    bool ShowsChangesInQuestion() override { return true; }
    int AskWithChanges(const std::wstring& text, const std::wstring& caption, UINT flags,
                       const std::vector<VersionChanges>& changes) override;
    void OperationStarted(const Operation& operation) override;
    void UpToDateCounted(const std::wstring& line) override { upToDate_.push_back(line); }
    void OperationStopped(const Operation& operation) override;
    void OperationEnded(const Operation& operation, bool completed) override;

private:
    void ShowStatus();
    void RecordBar(int position);
    WindowControls controls_;
    int runs_ = 0, bars_ = 0, barHighest_ = 0;
    std::unique_ptr<tk::ProgressBar> progressBar_;  // in the status bar's progress panel while a job runs
    tk::TaskbarButton taskbar_;
    // While an operation runs the status line is the run's count of steps
    // ended and planned, then what it is at; the last status text stays
    // as it came, for the run's end.
    bool running_ = false;
    bool failed_ = false;  // a step of the run failed
    bool unfinished_ = false;  // a version ended with errors, or was stopped: nothing to install
    std::wstring count_;   // "[57/501]"; empty until a step has ended
    std::wstring current_;
    // The run's counts of packages up to date: its end status says them too.
    std::vector<std::wstring> upToDate_;
    std::vector<std::wstring> named_;  // what the count named, recorded on the status bar
};
