#pragma once
// What a run did, counted once from its events for both front ends: per
// ticked version how it ended, its steps by how they ended, its plan, the
// parts of it passed over and its times; and the run as a whole. The window
// ends its log with RunTally's lines (through SummaryEvents); the command
// line's summary and JSON read the same counts through jobs/RunReport.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jobs/ForwardingEvents.h"
#include "jobs/JobEvents.h"
#include "jobs/StepPlan.h"

// Steps by how they ended.
struct StepCounts {
    size_t built = 0, upToDate = 0, failed = 0, notBuilt = 0, stopped = 0;
    void Add(StepResult result);
    size_t Total() const { return built + upToDate + failed + notBuilt + stopped; }
};

struct VersionSummary {
    std::wstring version;
    bool ended = false;
    VersionState state = VersionState::Stopped;
    // Passed over: the line that said why.
    std::wstring reason;
    // Parts of an otherwise done version that were passed over ("64位IDE"), each with why.
    std::vector<std::pair<std::wstring, std::wstring>> partsPassedOver;
    // Every step that ended, the copies among them, by its result.
    StepCounts results;
    // Steps of the plan (the copies aside; a template is one): built, not
    // built again because nothing changed, failed, not built (a step it
    // needs failed, or the run stopped first), and planned.
    size_t built = 0, upToDate = 0, failed = 0, notBuilt = 0, planned = 0;
    int errorLines = 0;  // as its end line counts them (a template's step may build with errors)
    // Milliseconds on the caller's clock. From its start (its pause
    // included) to its end:
    uint64_t startedAt = 0, endedAt = 0;
    bool started = false;
    // From its first step's start (or its end, for a version without steps)
    // to the last step's or its own end:
    uint64_t begun = 0, finished = 0;
    bool begunKnown = false;
    uint64_t Milliseconds() const { return started && endedAt >= startedAt ? endedAt - startedAt : 0; }
};

// The one count of a run, fed from its events with the time they came;
// keeps the versions in the order they first appeared (ticked first).
class RunTally {
public:
    void Begin(uint64_t now);
    // A ticked version, in the order of the run: listed even when never reached.
    void Ticked(const std::wstring& version) { Of(version, begin_); }
    // The last line logged: what a version passed over is passed over for.
    void Logged(const std::wstring& line) { lastLine_ = line; }
    void VersionStarted(const std::wstring& version, uint64_t now);
    void StepStarted(const StepIdentity& step, uint64_t now);
    void StepEnded(const StepIdentity& step, StepResult result, uint64_t now);
    void StepsProgressed(const StepProgress& progress);
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason);
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines, uint64_t now);
    void End(uint64_t now);

    const std::vector<VersionSummary>& Versions() const { return versions_; }
    uint64_t BegunAt() const { return begin_; }
    bool HasEnded() const { return ended_; }
    uint64_t Elapsed() const { return end_ >= begin_ ? end_ - begin_ : 0; }
    // The window's: "d12 编译（有错误）：成功 250 步，失败 1 步，未编译 3 步，错误 2 处，用时 2分05秒。",
    // one per version, then the run's line; `verb` as the operation's caption.
    std::vector<std::wstring> Lines(const std::wstring& verb) const;

private:
    VersionSummary& Of(const std::wstring& version, uint64_t now);
    struct PlatformPlan {
        std::wstring version, platform;
        size_t planned = 0;
        bool copies = false;  // its copy step was seen: not a package
    };
    PlatformPlan& PlanOf(const StepIdentity& step);

    std::vector<VersionSummary> versions_;
    std::vector<PlatformPlan> plans_;
    std::wstring lastLine_;
    uint64_t begin_ = 0, end_ = 0;
    bool ended_ = false;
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
