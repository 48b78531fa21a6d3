#pragma once
// The command line's face of a run's count (jobs/RunSummary): fed the
// events it gets with its own clock, it ends each operation's output with
// its summary lines (per version and for the run: steps built, up to date,
// failed and not built, the time taken), which the JSON reads too.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "jobs/RunSummary.h"

class RunSummary {
public:
    explicit RunSummary(std::function<ULONGLONG()> clock = [] { return ::GetTickCount64(); });

    // A new operation of the run (update runs three): the counts begin again.
    void OperationStarted(const std::wstring& verb);
    void Ticked(const std::wstring& version) { tally_.Ticked(version); }
    void Logged(const std::wstring& line) { tally_.Logged(line); }
    void VersionStarted(const std::wstring& version) { tally_.VersionStarted(version, clock_()); }
    void StepEnded(const StepIdentity& step, StepResult result) { tally_.StepEnded(step, result, clock_()); }
    void StepsProgressed(const StepProgress& progress) { tally_.StepsProgressed(progress); }
    void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) {
        tally_.PartPassedOver(version, part, reason);
    }
    void VersionEnded(const std::wstring& version, VersionState state, int errorLines) {
        tally_.VersionEnded(version, state, errorLines, clock_());
    }
    void OperationEnded() { tally_.End(clock_()); }

    const std::vector<VersionSummary>& Versions() const { return tally_.Versions(); }
    ULONGLONG OperationMilliseconds() const;
    // One line per version that was reached or passed over, then the run's line.
    std::vector<std::wstring> Lines() const;

    // "3分05秒", "12秒", "1小时02分".
    static std::wstring Duration(ULONGLONG ms);

private:
    std::function<ULONGLONG()> clock_;
    std::wstring verb_;
    RunTally tally_;
};
