#pragma once
// The job's events on the console: the log lines as the window's log shows
// them, the status and progress on the progress line, message boxes as
// lines, and questions answered by --yes or left unanswered. What the run
// showed decides the exit code.
#include <string>

#include <vector>

#include "console/ConsoleOutput.h"
#include "console/ExitCode.h"
#include "console/JsonReport.h"
#include "jobs/JobEvents.h"

namespace kc {

class ConsoleEvents : public JobEvents {
public:
    // `yes`: every question is answered Yes (or OK), as --yes asks.
    ConsoleEvents(ConsoleOutput& output, bool yes) : output_(output), yes_(yes) {}

    void Log(const std::wstring& line) override;
    // A detail: printed with -v only.
    void Output(const std::wstring& line) override;
    void Status(const std::wstring& text) override;
    // A version begins: the run changes things from here on, and the log
    // file takes its lines as they come.
    void VersionStarted(int) override { output_.CommitLog(); }
    void ProgressStarted() override;
    void ProgressMoved(int position) override;
    void ProgressEnded() override;
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress& progress) override;
    void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    void OperationStarted(const Operation& operation) override;
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation& operation, bool completed) override;
    void ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) override;
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override;

    // Where the run's result goes for --json; none when null.
    void SetReport(JsonReport* report) { report_ = report; }

    // A dry run ends with a line that says nothing was changed.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    // The user's stop (Ctrl+C, Ctrl+Break, the console closing).
    void StoppedByUser() { stoppedByUser_ = true; }
    // An error reported outside the log (a script that could not start).
    void ErrorReported() { ++errorLines_; }

    bool Unanswered() const { return unanswered_; }
    int ErrorLines() const { return errorLines_; }
    // The exit code of the operation's run: stopped, a question left
    // unanswered, error lines or ticked versions not done (`notDone`: passed
    // over or never reached), a run that refused to start or to go on (it
    // never started, or a pre-check refused it), else done.
    ExitCode RunExitCode(bool notDone) const;

private:
    void ShowProgress();
    // Errors, a version's end, a refusal or stop (told in the status too):
    // what -q still prints.
    Weight WeightOf(const std::wstring& line) const;

    ConsoleOutput& output_;
    bool yes_;
    std::wstring status_;
    int progress_ = -1;
    const Operation* operation_ = nullptr;  // the operation started last
    bool completed_ = false;
    bool unanswered_ = false;
    bool stoppedByUser_ = false;
    bool dryRun_ = false;
    JsonReport* report_ = nullptr;
    std::vector<std::wstring> versionErrors_;  // error lines since the last version ended
    int errorLines_ = 0;
};

}  // namespace kc
