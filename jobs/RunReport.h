#pragma once
// What a run did, counted from its events: for each ticked version its
// state, its steps built, up to date, failed and not built, the parts of it
// passed over and its time; and the summary lines that end a run's output.
// Both front ends feed it the events they get; the command line's JSON
// reads the same counts.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "jobs/JobEvents.h"

struct VersionSummary {
    std::wstring version;
    bool ended = false;
    VersionState state = VersionState::Stopped;
    // Passed over: the line that said why.
    std::wstring reason;
    // Parts of an otherwise done version that were passed over ("64位IDE"), each with why.
    std::vector<std::pair<std::wstring, std::wstring>> partsPassedOver;
    // Steps of the plan (the copies aside; a template is one): built, not
    // built again because nothing changed, failed, not built (a step it
    // needs failed, or the run stopped first), and planned.
    size_t built = 0, upToDate = 0, failed = 0, notBuilt = 0, planned = 0;
    int errorLines = 0;
    ULONGLONG startedAt = 0, endedAt = 0;
    bool started = false;
    ULONGLONG Milliseconds() const { return started && endedAt >= startedAt ? endedAt - startedAt : 0; }
};

class RunSummary {
public:
    explicit RunSummary(std::function<ULONGLONG()> clock = [] { return ::GetTickCount64(); });

    // A new operation of the run (update runs three): the counts begin again.
    void OperationStarted(const std::wstring& verb);
    // A ticked version, in the order of the run: listed even when never reached.
    void Ticked(const std::wstring& version) { Of(version); }
    void Logged(const std::wstring& line) { lastLine_ = line; }
    void VersionStarted(const std::wstring& version);
    void StepEnded(const StepIdentity& step, StepResult result);
    void StepsProgressed(const StepProgress& progress);
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason);
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines);
    void OperationEnded();

    const std::vector<VersionSummary>& Versions() const { return versions_; }
    ULONGLONG OperationMilliseconds() const;
    // One line per version that was reached or passed over, then the run's line.
    std::vector<std::wstring> Lines() const;

    // "3分05秒", "12秒", "1小时02分".
    static std::wstring Duration(ULONGLONG ms);

private:
    VersionSummary& Of(const std::wstring& version);
    struct PlatformPlan {
        std::wstring version, platform;
        size_t planned = 0;
        bool copies = false;  // its copy step was seen: not a package
    };

    std::function<ULONGLONG()> clock_;
    std::wstring verb_;
    std::vector<VersionSummary> versions_;
    std::vector<PlatformPlan> plans_;
    std::wstring lastLine_;
    ULONGLONG startedAt_ = 0, endedAt_ = 0;
    bool ended_ = false;
};
