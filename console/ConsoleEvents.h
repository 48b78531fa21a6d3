#pragma once
// The job's events on the console: the log lines as the window's log shows
// them (error lines on standard error, in the form editors and build
// servers read), the steps' progress as "[n/m]", message boxes as lines,
// questions answered by --yes or left unanswered, and a summary at the end.
// What the run showed decides the exit code.
#include <string>
#include <vector>

#include "console/ConsoleOutput.h"
#include "console/ExitCode.h"
#include "console/JsonReport.h"
#include "jobs/JobEngine.h"
#include "jobs/JobEvents.h"
#include "jobs/RunReport.h"

namespace kc {

// A message of the engine as the command line words it: a button the
// window would have the user click is the command to run.
std::wstring CommandLineWording(const std::wstring& text);

class ConsoleEvents : public JobEvents {
public:
    // `yes`: every question is answered Yes (or OK), as --yes asks.
    ConsoleEvents(ConsoleOutput& output, bool yes) : output_(output), yes_(yes), summary_([&o = output] { return o.Now(); }) {}

    void Log(const std::wstring& line) override;
    // A detail: printed with -v only.
    void Output(const std::wstring& line) override;
    void Status(const std::wstring& text) override { status_ = lastStatus_ = text; }
    void VersionStarted(int listIndex) override;
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override { output_.EndProgress(); }
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>&) override;
    void StepsProgressed(const StepProgress& progress) override;
    void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) override;
    void OperationStarted(const Operation& operation) override;
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation& operation, bool completed) override;
    void ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) override;
    void FilesWorkedOut(const std::wstring& version, const std::vector<FileChange>& files) override;
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) override;
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override;

    // Where the run's result goes for --json; none when null.
    void SetReport(JsonReport* report) { report_ = report; }
    // The request the next operation runs on: its versions by list index.
    void SetRequest(const JobRequest& request) {
        request_ = request;
        inOperation_ = false;
        versionsDone_.clear();
    }

    // A dry run ends with a line that says nothing was changed.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    // The user's stop (Ctrl+C, Ctrl+Break, the console closing).
    void StoppedByUser() { stoppedByUser_ = true; }
    // An error reported outside the log (a script that could not start).
    void ErrorReported() { ++errorLines_; }

    bool Unanswered() const { return unanswered_; }
    int ErrorLines() const { return errorLines_; }
    bool Completed() const { return completed_; }
    // The last status: a refused run's reason.
    const std::wstring& LastStatus() const { return lastStatus_; }
    // Operations begun so far (each Start that got past its question).
    int OperationsStarted() const { return operations_; }
    const RunSummary& Summary() const { return summary_; }
    // The versions of the last request that ran through without an error
    // (or had nothing to do).
    const std::vector<std::wstring>& VersionsDone() const { return versionsDone_; }
    // The exit code of the operation's run: stopped, a question left
    // unanswered, error lines or ticked versions not done (`notDone`: passed
    // over or never reached), a run that refused to start or to go on (it
    // never started, or a pre-check refused it), else done.
    ExitCode RunExitCode(bool notDone) const;

private:
    // Errors, a version's end, a refusal or stop (told in the status too):
    // what -q still prints.
    Weight WeightOf(const std::wstring& line) const;

    ConsoleOutput& output_;
    bool yes_;
    std::wstring status_;
    std::wstring lastStatus_;  // kept past the operation's end
    const Operation* operation_ = nullptr;  // the operation started last
    JobRequest request_{SuiteFolder(L""), {}, {}};
    std::wstring version_;  // the version whose turn began last
    bool inOperation_ = false;  // the operation of the last request has begun
    bool completed_ = false;
    bool unanswered_ = false;
    bool stoppedByUser_ = false;
    bool dryRun_ = false;
    JsonReport* report_ = nullptr;
    RunSummary summary_;
    int errorLines_ = 0;
    int operations_ = 0;
    std::vector<std::wstring> versionsDone_;
};

}  // namespace kc
