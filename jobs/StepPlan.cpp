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

StepScheduler::StepScheduler(std::vector<PlannedStep> steps, size_t versions, size_t parallel, std::vector<size_t> pools)
    : steps_(std::move(steps)),
      users_(steps_.size()),
      state_(steps_.size(), State::Waiting),
      results_(steps_.size(), StepResult::NotBuilt),
      waitingFor_(steps_.size(), 0),
      phase_(versions, VersionPhase::Waiting),
      versionPools_(versions),
      poolFree_(std::move(pools)),
      versionDone_(versions, 0),
      versionPlanned_(versions, 0),
      parallel_(std::max<size_t>(parallel, 1)) {
    for (size_t i = 0; i < steps_.size(); ++i) {
        ++versionPlanned_[steps_[i].version];
        std::vector<int>& held = versionPools_[steps_[i].version];
        if (steps_[i].pool >= 0 && std::find(held.begin(), held.end(), steps_[i].pool) == held.end())
            held.push_back(steps_[i].pool);
        for (size_t need : steps_[i].needs) {
            users_[need].push_back(i);
            ++waitingFor_[i];
        }
    }
    // A step comes after what it needs: from the end, each one's way out.
    priority_.assign(steps_.size(), 0);
    for (size_t i = steps_.size(); i-- > 0;) {
        unsigned long long longest = 0;
        for (size_t user : users_[i])
            if (user > i) longest = std::max(longest, priority_[user]);
        priority_[i] = steps_[i].weight + longest;
    }
}

std::optional<size_t> StepScheduler::NextVersion() const {
    if (halted_) return std::nullopt;
    // Those that need a pool take its places in their order.
    std::vector<bool> queued(poolFree_.size(), false);
    for (size_t v = 0; v < phase_.size(); ++v) {
        if (phase_[v] != VersionPhase::Waiting) continue;
        const auto& pools = versionPools_[v];
        if (std::all_of(pools.begin(), pools.end(), [&](int p) { return !queued[p] && poolFree_[p] > 0; })) return v;
        for (int p : pools) queued[p] = true;
    }
    return std::nullopt;
}

void StepScheduler::BeginVersion(size_t version) {
    if (phase_[version] != VersionPhase::Waiting) return;
    phase_[version] = VersionPhase::Begun;
    for (int p : versionPools_[version]) --poolFree_[p];
}

void StepScheduler::OpenVersion(size_t version) {
    BeginVersion(version);
    if (phase_[version] == VersionPhase::Begun) phase_[version] = VersionPhase::Open;
}

void StepScheduler::EndVersion(size_t version) {
    if (phase_[version] == VersionPhase::Ended) return;
    if (phase_[version] != VersionPhase::Waiting)
        for (int p : versionPools_[version]) ++poolFree_[p];
    phase_[version] = VersionPhase::Ended;
}

std::optional<size_t> StepScheduler::FindWork() const {
    if (!CanRunMore()) return std::nullopt;
    std::optional<size_t> best;
    for (size_t i = 0; i < steps_.size(); ++i) {
        const PlannedStep& s = steps_[i];
        // A step's pool is its version's while it is open.
        if (state_[i] != State::Waiting || waitingFor_[i] || phase_[s.version] != VersionPhase::Open) continue;
        if (!best || priority_[i] > priority_[*best]) best = i;
    }
    return best;
}

void StepScheduler::Started(size_t step) {
    state_[step] = State::Running;
    ++running_;
}

void StepScheduler::Finish(size_t step, StepResult result) {
    state_[step] = State::Finished;
    results_[step] = result;
    ++done_;
    ++versionDone_[steps_[step].version];
}

std::vector<size_t> StepScheduler::Ended(size_t step, StepResult result) {
    if (state_[step] == State::Running) --running_;
    Finish(step, result);
    std::vector<size_t> notBuilt;
    if (result == StepResult::Built || result == StepResult::UpToDate) {
        for (size_t user : users_[step]) --waitingFor_[user];
        return notBuilt;
    }
    // Everything that waits on it, however far down, will not be built.
    std::vector<size_t> pending = users_[step];
    while (!pending.empty()) {
        const size_t user = pending.back();
        pending.pop_back();
        if (state_[user] != State::Waiting) continue;
        Finish(user, StepResult::NotBuilt);
        notBuilt.push_back(user);
        pending.insert(pending.end(), users_[user].begin(), users_[user].end());
    }
    std::sort(notBuilt.begin(), notBuilt.end());
    return notBuilt;
}
