/*
 * Counts what happened in a run and words the result for the log. RunTally creates a version's
 * entry the first time an event names it and settles its planned and not-built figures when the
 * version ends. SummaryEvents sits between the engine and the next receiver, feeds some of the
 * events to the tally of the innermost run, and passes them on. Its runs form a stack, pushed by
 * OperationStarted and popped by OperationEnded. The log lines use the per-result step counts,
 * which need no plan.
 */
#include "jobs/RunSummary.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "jobs/Operations.h"
#include "scripts/ScriptGenerator.h"

std::wstring DurationText(uint64_t ms) {
    // Cuts off the part of a second: 3,725,999 ms gives 3725 s and reads "1小时02分05秒".
    // RunSummary::Duration rounds instead, so the two can differ by a second for the same time.
    const uint64_t s = ms / 1000;
    if (s == 0) return L"不到1秒";
    wchar_t text[48];
    if (s < 60)
        std::swprintf(text, 48, L"%u秒", (unsigned)s);
    else if (s < 3600)
        std::swprintf(text, 48, L"%u分%02u秒", (unsigned)(s / 60), (unsigned)(s % 60));
    else
        std::swprintf(text, 48, L"%u小时%02u分%02u秒", (unsigned)(s / 3600), (unsigned)(s / 60 % 60), (unsigned)(s % 60));
    return text;
}

void StepCounts::Add(StepResult result) {
    switch (result) {
    case StepResult::Built: ++built; break;
    case StepResult::Failed: ++failed; break;
    case StepResult::UpToDate: ++upToDate; break;
    case StepResult::NotBuilt: ++notBuilt; break;
    case StepResult::Stopped: ++stopped; break;
    }
}

void RunTally::Begin(uint64_t now) {
    versions_.clear();
    plans_.clear();
    lastLine_.clear();
    // With both times equal, Elapsed stays 0 until End is called.
    begin_ = end_ = now;
    ended_ = false;
}

// Finds the version's entry or appends one. The reference holds only until the next append, which
// may move the vector's elements, so callers use it at once and do not keep it.
VersionSummary& RunTally::Of(const std::wstring& version, uint64_t now) {
    for (auto& v : versions_)
        if (v.version == version) return v;
    // Equal times make the duration 0 for a version that never gets a step; begunKnown stays false
    // so that the first step can still set the real start.
    versions_.push_back({.version = version, .begun = now, .finished = now});
    return versions_.back();
}

RunTally::PlatformPlan& RunTally::PlanOf(const StepIdentity& step) {
    for (auto& p : plans_)
        if (p.version == step.version && p.platform == step.platform) return p;
    plans_.push_back({step.version, step.platform});
    return plans_.back();
}

void RunTally::VersionStarted(const std::wstring& version, uint64_t now) {
    VersionSummary& v = Of(version, now);
    v.started = true;
    v.startedAt = now;
}

void RunTally::StepStarted(const StepIdentity& step, uint64_t now) {
    VersionSummary& v = Of(step.version, now);
    // Only the first step sets the start; later ones, which may run side by side, leave it alone.
    if (!v.begunKnown) {
        v.begun = now;
        v.begunKnown = true;
    }
}

void RunTally::StepEnded(const StepIdentity& step, StepResult result, uint64_t now) {
    VersionSummary& v = Of(step.version, now);
    v.results.Add(result);
    v.finished = now;
    // The copy step counts in results but not among the plan's steps. The mark lets VersionEnded
    // take it out of the planned number too.
    if (step.name == kCopyStepName) {
        PlanOf(step).copies = true;
        return;
    }
    if (result == StepResult::Built) ++v.built;
    if (result == StepResult::Failed) ++v.failed;
    if (result == StepResult::UpToDate) ++v.upToDate;
    // Not built and stopped are counted from the plan: what did not end built or failed.
}

// Replaces the platform's number instead of adding to it, since each report carries the planned
// total.
void RunTally::StepsProgressed(const StepProgress& progress) { PlanOf(progress.step).planned = progress.versionPlanned; }

void RunTally::PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) {
    // This event brings no time, so an entry first made here takes the run's start.
    Of(version, begin_).partsPassedOver.emplace_back(part, reason);
}

void RunTally::VersionEnded(const std::wstring& version, VersionState state, int errorLines, uint64_t now) {
    VersionSummary& v = Of(version, now);
    v.ended = true;
    v.errorLines = errorLines;
    v.state = state;
    v.endedAt = v.finished = now;
    if (!v.begunKnown) v.begun = now;
    // The line that explains a skip must be logged before this call, or an older line becomes the
    // reason.
    if (state == VersionState::Skipped) v.reason = lastLine_;
    size_t planned = 0;
    // Adds up the platforms, less one for each copy step seen. With Win32 planning 10 steps, one
    // of them the copy, and Win64 planning 5, the sum is 9 + 5 = 14. The test for a planned number
    // above 0 keeps the subtraction from wrapping.
    for (const auto& p : plans_)
        if (p.version == version) planned += p.planned - (p.copies && p.planned ? 1 : 0);
    // The plan may be unknown or smaller than what ended; taking the larger number keeps the next
    // subtraction from going below zero. With 14 planned, 11 built and 1 failed, 2 are not built.
    v.planned = std::max(planned, v.built + v.failed + v.upToDate);
    v.notBuilt = v.planned - v.built - v.failed - v.upToDate;
}

void RunTally::End(uint64_t now) {
    end_ = now;
    ended_ = true;
}

namespace {

// Built, failed and not built are shown even at 0; the other counts appear only when there is
// something to tell.
std::wstring Counts(const StepCounts& c, int errorLines, const std::wstring& verb) {
    std::wstring text = L"成功 " + std::to_wstring(c.built) + L" 步，";
    if (c.upToDate) text += L"无需重新" + verb + L" " + std::to_wstring(c.upToDate) + L" 步，";
    text += L"失败 " + std::to_wstring(c.failed) + L" 步，未" + verb + L" " + std::to_wstring(c.notBuilt) + L" 步";
    if (c.stopped) text += L"，中止 " + std::to_wstring(c.stopped) + L" 步";
    if (errorLines) text += L"，错误 " + std::to_wstring(errorLines) + L" 处";
    return text;
}

std::wstring StateText(const VersionSummary& v) {
    if (!v.ended) return L"（未完成）";
    switch (v.state) {
    case VersionState::Done: return L"";
    case VersionState::DoneWithErrors: return L"（有错误）";
    case VersionState::Unchanged: return L"（无需修改）";
    case VersionState::Previewed: return L"（仅预览）";
    case VersionState::Skipped: return L"（已跳过）";
    case VersionState::Stopped: return L"（已终止）";
    }
    return L"";
}

}  // namespace

std::vector<std::wstring> RunTally::Lines(const std::wstring& verb) const {
    std::vector<std::wstring> lines;
    StepCounts all;
    int errorLines = 0;
    for (const VersionSummary& v : versions_) {
        const StepCounts& r = v.results;
        errorLines += v.errorLines;
        all.built += r.built;
        all.upToDate += r.upToDate;
        all.failed += r.failed;
        all.notBuilt += r.notBuilt;
        all.stopped += r.stopped;
        std::wstring line = v.version + L" " + verb + StateText(v) + L"：";
        // A version without any ended step shows just its state and time, but its error lines
        // still go into the run's total.
        if (r.Total()) line += Counts(r, v.errorLines, verb) + L"，";
        line += L"用时 " + DurationText(v.finished - v.begun) + L"。";
        lines.push_back(line);
    }
    // The run's time is measured from Begin to End, not summed from the versions, so End has to be
    // called first. It also covers the time between versions.
    lines.push_back(L"合计 " + std::to_wstring(versions_.size()) + L" 个版本：" + Counts(all, errorLines, verb) + L"，用时 " +
                    DurationText(Elapsed()) + L"。");
    return lines;
}

// ---- SummaryEvents ---------------------------------------------------------

static uint64_t TickClock() { return ::GetTickCount64(); }

SummaryEvents::SummaryEvents(JobEvents& next, Clock clock) : ForwardingEvents(next), clock_(clock ? clock : TickClock) {}

void SummaryEvents::StepStarted(const StepIdentity& step) {
    // An event outside any run is passed on uncounted.
    if (!runs_.empty()) runs_.back().StepStarted(step, clock_());
    next_.StepStarted(step);
}

void SummaryEvents::StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>& output) {
    if (!runs_.empty()) runs_.back().StepEnded(step, result, clock_());
    next_.StepEnded(step, result, output);
}

void SummaryEvents::VersionEnded(const std::wstring& version, VersionState state, int errorLines) {
    if (!runs_.empty()) runs_.back().VersionEnded(version, state, errorLines, clock_());
    next_.VersionEnded(version, state, errorLines);
}

void SummaryEvents::OperationStarted(const Operation& operation) {
    runs_.emplace_back().Begin(clock_());
    next_.OperationStarted(operation);
}

void SummaryEvents::OperationEnded(const Operation& operation, bool completed) {
    if (!runs_.empty()) {
        // The tally is taken off the stack before anything is logged, so a run started while the
        // receiver handles the lines cannot move or change it.
        RunTally run = std::move(runs_.back());
        runs_.pop_back();
        run.End(clock_());
        if (!run.Versions().empty()) next_.LogLines(run.Lines(operation.idleCaption));
    }
    next_.OperationEnded(operation, completed);
}
