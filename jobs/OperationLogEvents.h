#pragma once
// Events that also keep the operation's log: every log line of a run, from
// its start to its end, goes into a file of its own (see OperationLog), and
// when the run has ended one more line tells where that file is (or that it
// could not be written). The window puts it between the engine and its own
// events, so that the file holds exactly the lines it shows. A run that
// logged no line leaves neither a file nor that line.
//
#include <memory>
#include <string>
#include <vector>

#include "jobs/JobEvents.h"
#include "keptstate/OperationLog.h"

class OperationLogEvents : public JobEvents {
public:
    // `folder`: where the files go (OperationLog::DefaultFolder() for the
    // user's); empty when there is none, and then every run ends with the
    // line that its log could not be written.
    OperationLogEvents(JobEvents& shown, std::wstring folder);
    ~OperationLogEvents() override;

    // The line after a run whose log file is complete, and after one whose
    // file could not be made or not written in full.
    static std::wstring WrittenLine(const std::wstring& path);
    static std::wstring NotWrittenLine(const std::wstring& folder, const std::wstring& reason = L"");
    static std::wstring IncompleteLine(const std::wstring& path, const std::wstring& reason = L"");

    // The file of the run that ended last; empty when none was written.
    const std::wstring& LastFile() const { return lastFile_; }
    // The lines the next run's file begins with (what ran, on what); they
    // are not shown, and a run that logs nothing still leaves no file.
    void SetHeader(std::vector<std::wstring> lines) { header_ = std::move(lines); }
    // The file also keeps every line the scripts and compilers wrote (each
    // step's together, before what the log took of them); the front end
    // still shows only its log lines.
    void KeepOutputInFile(bool keep) { keepOutput_ = keep; }

    void Log(const std::wstring& line) override;
    void LogLines(const std::vector<std::wstring>& lines) override;
    void Output(const std::wstring& line) override;
    void Status(const std::wstring& text) override { shown_.Status(text); }
    void VersionStarted(int listIndex) override { shown_.VersionStarted(listIndex); }
    void ProgressStarted() override { shown_.ProgressStarted(); }
    void ProgressMoved(int position) override { shown_.ProgressMoved(position); }
    void ProgressEnded() override { shown_.ProgressEnded(); }
    void StepStarted(const StepIdentity& step) override { shown_.StepStarted(step); }
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>& output) override {
        shown_.StepEnded(step, result, output);
    }
    void StepsProgressed(const StepProgress& progress) override { shown_.StepsProgressed(progress); }
    void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) override {
        shown_.Tell(text, caption, flags);
    }
    int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) override {
        return shown_.Ask(text, caption, flags);
    }
    bool ShowsChangesInQuestion() override { return shown_.ShowsChangesInQuestion(); }
    int AskWithChanges(const std::wstring& text, const std::wstring& caption, UINT flags,
                       const std::vector<VersionChanges>& changes) override {
        return shown_.AskWithChanges(text, caption, flags, changes);
    }
    void ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) override {
        shown_.ChangesWorkedOut(version, changes);
    }
    void FilesWorkedOut(const std::wstring& version, const std::vector<FileChange>& files) override {
        shown_.FilesWorkedOut(version, files);
    }
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) override {
        shown_.PartPassedOver(version, part, reason);
    }
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override {
        shown_.VersionEnded(version, state, errorLines);
    }
    void UpToDateCounted(const std::wstring& line) override { shown_.UpToDateCounted(line); }
    void OperationStarted(const Operation& operation) override;
    void OperationStopped(const Operation& operation) override { shown_.OperationStopped(operation); }
    void OperationEnded(const Operation& operation, bool completed) override;

private:
    struct RunLog {
        OperationLog file;
        bool opened = false;
        bool lines = false;    // a line was logged
        bool complete = true;  // every line written so far
        ULONGLONG startedAt = 0;
    };

    JobEvents& shown_;
    std::wstring folder_;
    std::unique_ptr<RunLog> run_;  // the run under way (the engine runs one at a time)
    std::wstring lastFile_;
    std::vector<std::wstring> header_;
    bool keepOutput_ = false;
};
