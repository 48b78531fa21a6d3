#pragma once
// A run's plan: every step of every version, made before anything runs,
// with what each waits for; and the scheduler that says which step may
// start next. Pure: it starts nothing itself (the engine does, through a
// StepRunner), so the order is tested without processes.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which version, platform and package a step is.
struct StepIdentity {
    std::wstring version;   // "d12"
    std::wstring platform;  // "Win32", "Win64"; empty: the version as a whole
    std::wstring name;      // the package or what the step does; empty: the version's template

    // "[d12 Win32 dxCoreRS29]", without the parts that are empty.
    std::wstring Label() const;
    // "d12 32位", "d12 64位", or the version alone.
    std::wstring Short() const;
};

struct PlannedStep {
    StepIdentity id;
    size_t version = 0;       // index of its version in the plan
    std::vector<size_t> needs;  // indices of the steps it waits for
    // The pool it needs a place in (an index of the scheduler's pools; -1:
    // none). Its version holds the place from its beginning to its end.
    int pool = -1;
    // How long it takes, in compiles of one package: a long step that waits
    // for nothing is worth starting early.
    unsigned weight = 1;
};

// How a step ended. UpToDate: not run, its record says its outputs are
// those of its inputs now (for those that need it, as good as built).
enum class StepResult { Built, Failed, NotBuilt, Stopped, UpToDate };

// Where a version of the plan is: it waits to begin; it has begun (its
// pause); its steps may start; it has ended.
enum class VersionPhase { Waiting, Begun, Open, Ended };

class StepScheduler {
public:
    // `steps` in plan order; at most `parallel` (1 or more) run at once;
    // `pools`: each pool's depth, how many versions may hold a place in it.
    StepScheduler(std::vector<PlannedStep> steps, size_t versions, size_t parallel, std::vector<size_t> pools = {});

    const std::vector<PlannedStep>& Steps() const { return steps_; }
    StepResult ResultOf(size_t step) const { return results_[step]; }
    bool Finished(size_t step) const { return state_[step] == State::Finished; }

    // The next version that may begin: in plan order, one whose pools have
    // a place free; none once halted.
    std::optional<size_t> NextVersion() const;
    // It begins: it holds a place in each pool its steps need until it ends.
    void BeginVersion(size_t version);
    // The steps of a version may start from now on (its pause is over).
    void OpenVersion(size_t version);
    void EndVersion(size_t version);
    VersionPhase Phase(size_t version) const { return phase_[version]; }
    size_t Versions() const { return phase_.size(); }
    bool CanRunMore() const { return !halted_ && running_ < parallel_; }
    // The ready step of an open version with the longest way to the end of
    // the plan (its own weight and that of the longest chain waiting for
    // it), the first in plan order among equals; none when no step may
    // start now.
    std::optional<size_t> FindWork() const;
    void Started(size_t step);
    // A step that ran has ended. When it did not build, every step that
    // needs it, directly or not, ends as NotBuilt; they are returned, each
    // once, in plan order.
    std::vector<size_t> Ended(size_t step, StepResult result);
    // No step starts any more (a stop, an error with stop on error); the
    // running ones still end through Ended.
    void Halt() { halted_ = true; }
    bool Halted() const { return halted_; }

    size_t Running() const { return running_; }
    // Steps ended (built or not) of the plan and of one version.
    size_t Done() const { return done_; }
    size_t VersionDone(size_t version) const { return versionDone_[version]; }
    size_t VersionPlanned(size_t version) const { return versionPlanned_[version]; }
    bool VersionFinished(size_t version) const { return versionDone_[version] == versionPlanned_[version]; }
    bool AllFinished() const { return done_ == steps_.size(); }

private:
    enum class State { Waiting, Running, Finished };
    void Finish(size_t step, StepResult result);

    std::vector<PlannedStep> steps_;
    std::vector<std::vector<size_t>> users_;  // the steps that need each step
    std::vector<State> state_;
    std::vector<StepResult> results_;
    std::vector<size_t> waitingFor_;  // needs not yet built
    std::vector<unsigned long long> priority_;
    std::vector<VersionPhase> phase_;
    std::vector<std::vector<int>> versionPools_;  // the pools each version's steps need
    std::vector<size_t> poolFree_;
    std::vector<size_t> versionDone_, versionPlanned_;
    size_t parallel_;
    size_t running_ = 0, done_ = 0;
    bool halted_ = false;
};
