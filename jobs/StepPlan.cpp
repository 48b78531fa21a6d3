/*
 * Keeps the state of a run's steps and picks the next one to start. The caller opens versions,
 * asks FindWork, reports the choice through Started and its end through Ended, which releases the
 * steps waiting on it or ends them as not built.
 */
#include "jobs/StepPlan.h"

#include <algorithm>

std::wstring StepIdentity::Label() const {
    std::wstring text = L"[" + version;
    for (const std::wstring* part : {&platform, &name})
        if (!part->empty()) text += L" " + *part;
    return text + L"]";
}

std::wstring StepIdentity::Short() const {
    if (platform == L"Win32") return version + L" 32位";
    if (platform == L"Win64") return version + L" 64位";
    return version;
}

// The other members are sized from steps_, so it must stay declared first in the class. Each
// step's version must be below `versions`. A need listed twice is counted twice here and released
// twice in Ended, so it still balances.
StepScheduler::StepScheduler(std::vector<PlannedStep> steps, size_t versions, size_t parallel)
    : steps_(std::move(steps)),
      users_(steps_.size()),
      state_(steps_.size(), State::Waiting),
      results_(steps_.size(), StepResult::NotBuilt),
      waitingFor_(steps_.size(), 0),
      open_(versions, false),
      versionDone_(versions, 0),
      versionPlanned_(versions, 0),
      parallel_(std::max<size_t>(parallel, 1)) {
    for (size_t i = 0; i < steps_.size(); ++i) {
        ++versionPlanned_[steps_[i].version];
        for (size_t need : steps_[i].needs) {
            users_[need].push_back(i);
            ++waitingFor_[i];
        }
    }
    // A step comes after what it needs: from the end, each one's way out.
    priority_.assign(steps_.size(), 0);
    // Goes backwards so that a step's users have their priority before it is needed. If A (weight
    // 1) is needed by B (3) and C (5), A gets 1 + 5 = 6.
    for (size_t i = steps_.size(); i-- > 0;) {
        unsigned long long longest = 0;
        for (size_t user : users_[i])
            if (user > i) longest = std::max(longest, priority_[user]);
        priority_[i] = steps_[i].weight + longest;
    }
}

void StepScheduler::OpenVersion(size_t version) { open_[version] = true; }

// Changes nothing: until Started is called, the same step is found again.
std::optional<size_t> StepScheduler::FindWork() const {
    if (!CanRunMore()) return std::nullopt;
    std::optional<size_t> best;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const PlannedStep& s = steps_[i];
        if (state_[i] != State::Waiting || waitingFor_[i] || !open_[s.version]) continue;
        if (s.exclusive && exclusiveRunning_) continue;
        // The strict comparison keeps the earlier step among equals.
        if (!best || priority_[i] > priority_[*best]) best = i;
    }
    return best;
}

void StepScheduler::Started(size_t step) {
    state_[step] = State::Running;
    ++running_;
    if (steps_[step].exclusive) exclusiveRunning_ = true;
}

void StepScheduler::Finish(size_t step, StepResult result) {
    state_[step] = State::Finished;
    results_[step] = result;
    ++done_;
    ++versionDone_[steps_[step].version];
}

std::vector<size_t> StepScheduler::Ended(size_t step, StepResult result) {
    // Checked before Finish overwrites the state; a step that never ran must not lower the running
    // count.
    if (state_[step] == State::Running) {
        --running_;
        if (steps_[step].exclusive) exclusiveRunning_ = false;
    }
    Finish(step, result);
    std::vector<size_t> notBuilt;
    if (result == StepResult::Built) {
        for (size_t user : users_[step]) --waitingFor_[user];
        return notBuilt;
    }
    // Everything that waits on it, however far down, will not be built.
    std::vector<size_t> pending = users_[step];
    while (!pending.empty()) {
        const size_t user = pending.back();
        pending.pop_back();
        // A step reached by two ways is finished on the first visit and skipped on the second, so
        // the counters rise once.
        if (state_[user] != State::Waiting) continue;
        Finish(user, StepResult::NotBuilt);
        notBuilt.push_back(user);
        pending.insert(pending.end(), users_[user].begin(), users_[user].end());
    }
    // The walk takes the last entry first, so plan order has to be restored.
    std::sort(notBuilt.begin(), notBuilt.end());
    return notBuilt;
}
