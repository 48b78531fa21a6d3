#pragma once
// What a run did, counted for its end: per ticked version the steps built,
// failed and not built, how the version ended and the time it took, and the
// run as a whole. One wording for every front end.
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/ForwardingEvents.h"
#include "jobs/JobEvents.h"
#include "jobs/StepPlan.h"

struct VersionTally {
    std::wstring version;
    size_t built = 0, failed = 0, notBuilt = 0, stopped = 0;
    size_t upToDate = 0;  // not run again: nothing it is made from changed
    int errorLines = 0;  // as its end line counts them (a template's step may build with errors)
    bool ended = false;
    VersionState state = VersionState::Stopped;
    // Milliseconds on the caller's clock: its first step's start (or its
    // end, for a version without steps) to its end.
    uint64_t begun = 0, finished = 0;
    bool begunKnown = false;
};

// Fed from the run's events with the time they came; keeps the versions in
// the order they first appeared.
class RunTally {
public:
    void Begin(uint64_t now);
    void StepStarted(const StepIdentity& step, uint64_t now);
    void StepEnded(const StepIdentity& step, StepResult result, uint64_t now);
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines, uint64_t now);
    void End(uint64_t now);

    const std::vector<VersionTally>& Versions() const { return versions_; }
    uint64_t Elapsed() const { return end_ >= begin_ ? end_ - begin_ : 0; }
    // "d12 编译（有错误）：成功 250 步，失败 1 步，未编译 3 步，错误 2 处，用时 2分05秒。", one
    // per version, then the run's line; `verb` as the operation's caption.
    std::vector<std::wstring> Lines(const std::wstring& verb) const;

private:
    VersionTally& Of(const std::wstring& version, uint64_t now);
    std::vector<VersionTally> versions_;
    uint64_t begin_ = 0, end_ = 0;
};

// "42秒", "2分05秒", "1小时02分05秒": whole seconds, rounded down; under a
// second "不到1秒".
std::wstring DurationText(uint64_t milliseconds);

// Between the engine and a front end: counts each run and, before the run's
// end goes on, logs its summary lines (a run that reached no version logs
// none). A run started while a stopped one winds down is counted apart.
class SummaryEvents : public ForwardingEvents {
public:
    using Clock = uint64_t (*)();
    explicit SummaryEvents(JobEvents& next, Clock clock = nullptr);

    void StepStarted(const StepIdentity& step) override;
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>& output) override;
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) override;
    void OperationStarted(const Operation& operation) override;
    void OperationEnded(const Operation& operation, bool completed) override;

private:
    Clock clock_;
    std::vector<RunTally> runs_;  // the innermost last
};
