#include "jobs/RunSummary.h"

#include <windows.h>

#include <cwchar>

#include "jobs/Operations.h"

std::wstring DurationText(uint64_t ms) {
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

void RunTally::Begin(uint64_t now) {
    versions_.clear();
    begin_ = end_ = now;
}

VersionTally& RunTally::Of(const std::wstring& version, uint64_t now) {
    for (auto& v : versions_)
        if (v.version == version) return v;
    versions_.push_back({.version = version, .begun = now, .finished = now});
    return versions_.back();
}

void RunTally::StepStarted(const StepIdentity& step, uint64_t now) {
    VersionTally& v = Of(step.version, now);
    if (!v.begunKnown) {
        v.begun = now;
        v.begunKnown = true;
    }
}

void RunTally::StepEnded(const StepIdentity& step, StepResult result, uint64_t now) {
    VersionTally& v = Of(step.version, now);
    switch (result) {
    case StepResult::Built: ++v.built; break;
    case StepResult::Failed: ++v.failed; break;
    case StepResult::NotBuilt: ++v.notBuilt; break;
    case StepResult::Stopped: ++v.stopped; break;
    case StepResult::UpToDate: ++v.upToDate; break;
    }
    v.finished = now;
}

void RunTally::VersionEnded(const std::wstring& version, VersionState state, int errorLines, uint64_t now) {
    VersionTally& v = Of(version, now);
    v.ended = true;
    v.errorLines = errorLines;
    v.state = state;
    v.finished = now;
    if (!v.begunKnown) v.begun = now;
}

void RunTally::End(uint64_t now) { end_ = now; }

namespace {

std::wstring Counts(size_t built, size_t upToDate, size_t failed, size_t notBuilt, size_t stopped, int errorLines,
                   const std::wstring& verb) {
    std::wstring text = L"成功 " + std::to_wstring(built) + L" 步，";
    if (upToDate) text += L"无需重新" + verb + L" " + std::to_wstring(upToDate) + L" 步，";
    text += L"失败 " + std::to_wstring(failed) + L" 步，未" + verb + L" " + std::to_wstring(notBuilt) + L" 步";
    if (stopped) text += L"，中止 " + std::to_wstring(stopped) + L" 步";
    if (errorLines) text += L"，错误 " + std::to_wstring(errorLines) + L" 处";
    return text;
}

std::wstring StateText(const VersionTally& v) {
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
    size_t built = 0, upToDate = 0, failed = 0, notBuilt = 0, stopped = 0;
    int errorLines = 0;
    for (const VersionTally& v : versions_) {
        errorLines += v.errorLines;
        built += v.built;
        upToDate += v.upToDate;
        failed += v.failed;
        notBuilt += v.notBuilt;
        stopped += v.stopped;
        const size_t steps = v.built + v.upToDate + v.failed + v.notBuilt + v.stopped;
        std::wstring line = v.version + L" " + verb + StateText(v) + L"：";
        if (steps) line += Counts(v.built, v.upToDate, v.failed, v.notBuilt, v.stopped, v.errorLines, verb) + L"，";
        line += L"用时 " + DurationText(v.finished - v.begun) + L"。";
        lines.push_back(line);
    }
    lines.push_back(L"合计 " + std::to_wstring(versions_.size()) + L" 个版本：" +
                    Counts(built, upToDate, failed, notBuilt, stopped, errorLines, verb) + L"，用时 " + DurationText(Elapsed()) + L"。");
    return lines;
}

// ---- SummaryEvents ---------------------------------------------------------

static uint64_t TickClock() { return ::GetTickCount64(); }

SummaryEvents::SummaryEvents(JobEvents& next, Clock clock) : ForwardingEvents(next), clock_(clock ? clock : TickClock) {}

void SummaryEvents::StepStarted(const StepIdentity& step) {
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
        RunTally run = std::move(runs_.back());
        runs_.pop_back();
        run.End(clock_());
        if (!run.Versions().empty()) next_.LogLines(run.Lines(operation.idleCaption));
    }
    next_.OperationEnded(operation, completed);
}
