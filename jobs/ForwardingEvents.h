/*
 * Passes the calls it overrides on to next_ with the same arguments and gives back any answer
 * unchanged. A derived class overrides single events and calls next_ itself, or the base method,
 * to let the event go further; an override that does neither ends it there. Links can be stacked,
 * since each is itself a JobEvents.
 */
#pragma once
// Events that pass everything on to the events behind them: the base of a
// link put between the engine and a front end, which overrides what it adds.
#include "jobs/JobEvents.h"

class ForwardingEvents : public JobEvents {
public:
    // next is kept by reference and not owned: it has to outlive this object.
    explicit ForwardingEvents(JobEvents& next) : next_(next) {}

    void Log(const std::wstring& line) override { next_.Log(line); }
    void LogLines(const std::vector<std::wstring>& lines) override { next_.LogLines(lines); }
    void Output(const std::wstring& line) override { next_.Output(line); }
    void Status(const std::wstring& text) override { next_.Status(text); }
    void VersionStarted(int listIndex) override { next_.VersionStarted(listIndex); }
    void ProgressStarted() override { next_.ProgressStarted(); }
    void ProgressMoved(int position) override { next_.ProgressMoved(position); }
    void ProgressEnded() override { next_.ProgressEnded(); }
    void StepStarted(const StepIdentity& step) override { next_.StepStarted(step); }
    // May come for a step that had no StepStarted: the engine ends steps that are up to date or
    // not built without starting them.
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>& output) override {
        next_.StepEnded(step, result, output);
    }
    void StepsProgressed(const StepProgress& progress) override { next_.StepsProgressed(progress); }
    void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) override {
        next_.Tell(text, caption, flags);
    }
    int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) override {
        return next_.Ask(text, caption, flags);
    }
    // JobEngine::Start asks this before AskWithChanges: on true it first works out the changes of
    // an operation that changes the registry, on false it hands over an empty list.
    bool ShowsChangesInQuestion() override { return next_.ShowsChangesInQuestion(); }
    int AskWithChanges(const std::wstring& text, const std::wstring& caption, UINT flags,
                       const std::vector<VersionChanges>& changes) override {
        return next_.AskWithChanges(text, caption, flags, changes);
    }
    void ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) override {
        next_.ChangesWorkedOut(version, changes);
    }
    void FilesWorkedOut(const std::wstring& version, const std::vector<FileChange>& files) override {
        next_.FilesWorkedOut(version, files);
    }
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) override {
        next_.PartPassedOver(version, part, reason);
    }
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override {
        next_.VersionEnded(version, state, errorLines);
    }
    void UpToDateCounted(const std::wstring& line) override { next_.UpToDateCounted(line); }
    void OperationStarted(const Operation& operation) override { next_.OperationStarted(operation); }
    // After a stop the engine calls this and then OperationEnded with completed false; a refusal
    // by beforeScripts brings OperationEnded alone.
    void OperationStopped(const Operation& operation) override { next_.OperationStopped(operation); }
    void OperationEnded(const Operation& operation, bool completed) override {
        next_.OperationEnded(operation, completed);
    }

protected:
    JobEvents& next_;
};
