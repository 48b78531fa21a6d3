// Compiles of a generated current release (28 component folders, some 250
// packages whose requires chains run several levels deep under a wide top)
// by the engine, with fake IDEs whose strict fake compiler takes a fixed
// time per package (500 ms, or the first argument) and refuses a package
// whose required .dcp is not there yet. Prints, from one run: one version
// and three versions side by side against the schedule the requires graph
// itself allows their own step times on N slots with no cost between steps
// (the longest chain first, as the engine chooses), against the limit
// max(critical path, total work / N) and against the serial build; two
// versions side by side against the same two one package at a time.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "jobs/JobEngine.h"
#include "jobs/ReleaseScripts.h"
#include "scripts/ScriptGenerator.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"
#include "files/Folders.h"
#include "base/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Counts what a strict compiler refused and times each step.
struct BenchEvents : JobEvents {
    int errorLines = 0;
    std::wstring firstError;
    std::map<std::wstring, Clock::time_point> began;
    std::map<std::wstring, double> seconds;  // by step label
    Clock::time_point firstStart{};

    void Log(const std::wstring& line) override {
        if (line.rfind(L"【编译错误】", 0) != 0) return;
        if (!errorLines++) firstError = line;
    }
    void Status(const std::wstring&) override {}
    void VersionStarted(const std::wstring&) override {}
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity& step) override {
        began[step.Label()] = Clock::now();
        if (firstStart == Clock::time_point{}) firstStart = began[step.Label()];
    }
    void StepEnded(const StepIdentity& step, StepResult, const std::vector<std::wstring>&) override {
        auto it = began.find(step.Label());
        if (it != began.end()) seconds[step.Label()] = Since(it->second);
    }
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring& text, const std::wstring&, UINT) override {
        std::printf("notice: %s\n", base::FromWide(text, CP_UTF8).c_str());
    }
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override {}
};

struct Setup {
    std::wstring suite;
    std::map<std::wstring, fx::FakeIde> ides;
};

// One compile of `versions`, the old output deleted first; wall-clock seconds,
// and in `beforeSteps` those before its first step.
double Compile(const Setup& s, BenchEvents& events, const std::vector<std::wstring>& versions, unsigned jobs,
               double& beforeSteps) {
    JobEngine engine(events, Folders::TempFolder());
    engine.SetPause(0);
    JobRequest request{SuiteFolder(s.suite), {}, {.deleteBeforeCompile = true, .jobs = jobs}};
    for (const auto& v : versions) request.ides.push_back({{v, s.ides.at(v).binDir}});
    const auto start = Clock::now();
    engine.Run(OperationFor(OperationKind::Compile), request);
    beforeSteps = std::chrono::duration<double>(events.firstStart - start).count();
    return Since(start);
}

// The longest chain of package steps of the versions by the step times of
// `run`, and the sum of all their step times.
void Limits(const Setup& s, const std::vector<std::wstring>& versions, const BenchEvents& run, double& criticalPath,
            double& work) {
    criticalPath = work = 0;
    for (const auto& [label, seconds] : run.seconds) {
        work += seconds;
        criticalPath = std::max(criticalPath, seconds);  // a step alone, the copies among them
    }
    for (const auto& version : versions) {
        const SuiteRelease release = ReadSuiteRelease(s.suite, fx::Version(version).suffix, ReleaseSymbols(version));
        const BuildPlan plan = PlanBuild(release);
        std::vector<double> finish(release.packages.size(), 0);
        for (size_t i : plan.order) {
            double start = 0;
            for (size_t n : plan.needs[i]) start = std::max(start, finish[n]);
            auto it = run.seconds.find(L"[" + version + L" Win32 " + release.packages[i].name + L"]");
            finish[i] = start + (it == run.seconds.end() ? 0 : it->second);
            criticalPath = std::max(criticalPath, finish[i]);
        }
    }
}

// What the requires graph itself allows the versions' steps on `n` slots
// by the step times of `run`, nothing costing anything between steps: the
// end of a list schedule (whenever a slot is free, the ready step with the
// longest chain waiting on it starts, as the engine chooses), and a bound no
// schedule can beat. The bound: a step cannot start before the chain below
// it has ended, nor end later than the chain above it leaves time for; so
// whatever work cannot have been done by a time t still needs t + that
// work / n, and alike from the end.
struct GraphLimits {
    double listSchedule = 0, lowerBound = 0;
};
GraphLimits WhatTheGraphAllows(const Setup& s, const std::vector<std::wstring>& versions, const BenchEvents& run,
                               unsigned n) {
    // Every version's packages and its copies (one more step, needing
    // nothing), one graph.
    std::vector<double> seconds;
    std::vector<std::vector<size_t>> needs;
    std::vector<size_t> order;  // needs first
    for (const auto& version : versions) {
        const SuiteRelease release = ReadSuiteRelease(s.suite, fx::Version(version).suffix, ReleaseSymbols(version));
        const BuildPlan plan = PlanBuild(release);
        auto time = [&](const std::wstring& name) {
            auto it = run.seconds.find(L"[" + version + L" Win32 " + name + L"]");
            return it == run.seconds.end() ? 0.0 : it->second;
        };
        const size_t base = seconds.size();
        for (size_t i = 0; i < release.packages.size(); ++i) {
            seconds.push_back(time(release.packages[i].name));
            needs.emplace_back();
            for (size_t need : plan.needs[i]) needs.back().push_back(base + need);
        }
        for (size_t i : plan.order) order.push_back(base + i);
        order.push_back(seconds.size());
        seconds.push_back(time(kCopyStepName));
        needs.emplace_back();
    }
    const size_t steps = seconds.size();
    std::vector<std::vector<size_t>> users(steps);
    std::vector<size_t> waiting(steps, 0);
    for (size_t i = 0; i < steps; ++i) {
        waiting[i] = needs[i].size();
        for (size_t need : needs[i]) users[need].push_back(i);
    }
    std::vector<double> chain(steps);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        double longest = 0;
        for (size_t user : users[*it]) longest = std::max(longest, chain[user]);
        chain[*it] = seconds[*it] + longest;
    }
    GraphLimits limits;
    // Earliest starts (below) and the chains above (chain less the step).
    std::vector<double> earliest(steps, 0);
    for (size_t i : order)
        for (size_t need : needs[i]) earliest[i] = std::max(earliest[i], earliest[need] + seconds[need]);
    std::vector<double> points;
    for (size_t i = 0; i < steps; ++i)
        points.insert(points.end(), {earliest[i], earliest[i] + seconds[i], chain[i] - seconds[i], chain[i]});
    for (double t : points) {
        double late = 0, early = 0;  // work that cannot be done before t; after the end less t
        for (size_t i = 0; i < steps; ++i) {
            late += std::clamp(earliest[i] + seconds[i] - t, 0.0, seconds[i]);
            early += std::clamp(chain[i] - t, 0.0, seconds[i]);
        }
        limits.lowerBound = std::max({limits.lowerBound, t + late / n, t + early / n});
    }

    std::vector<size_t> ready;
    for (size_t i : order)
        if (!waiting[i]) ready.push_back(i);
    std::vector<std::pair<double, size_t>> running;  // end, step
    double now = 0;
    while (!ready.empty() || !running.empty()) {
        while (running.size() < n && !ready.empty()) {
            auto next = std::max_element(ready.begin(), ready.end(), [&](size_t a, size_t b) { return chain[a] < chain[b]; });
            running.push_back({now + seconds[*next], *next});
            ready.erase(next);
        }
        auto first = std::min_element(running.begin(), running.end());
        now = first->first;
        const size_t done = first->second;
        running.erase(first);
        for (size_t user : users[done])
            if (!--waiting[user]) ready.push_back(user);
    }
    limits.listSchedule = now;
    return limits;
}

}  // namespace

int main(int argc, char** argv) {
    // Nearer a real compile than a tenth of a second: the cost between
    // steps weighs as it would.
    const int kDelayMs = argc > 1 ? std::atoi(argv[1]) : 500;
    const std::vector<std::wstring> versions = {L"d10.4", L"d11", L"d12"};
    fx::SuiteOptions options;
    options.suffixes = {};
    for (const auto& v : versions) options.currentSuffixes.push_back(fx::Version(v).suffix);
    Setup s;
    s.suite = fx::MakeSuiteTree(fx::NewTempFolder(L"bench") + L"Dev Suite", options);
    for (const auto& v : versions) {
        s.ides[v] = fx::RegisterFakeIde(v);
        fx::SetCompilerControls(s.ides[v].binDir, {kDelayMs, false});
    }
    const unsigned n = DefaultParallelism();
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    const size_t packages = ReadSuiteRelease(s.suite, fx::Version(L"d12").suffix, ReleaseSymbols(L"d12")).packages.size();
    std::printf("%zu packages per version in 28 folders, %d ms per package; N = %u compilers (%lu logical processors)\n",
                packages, kDelayMs, n, info.dwNumberOfProcessors);

    int refused = 0;
    auto run = [&](const char* what, const std::vector<std::wstring>& which, unsigned jobs, BenchEvents& events) {
        double before = 0;
        const double t = Compile(s, events, which, jobs, before);
        refused += events.errorLines;
        std::printf("  %-38s %7.2f s (%.2f s before the first step)%s\n", what, t, before,
                    events.errorLines ? "  (errors!)" : "");
        if (events.errorLines) std::printf("    first: %s\n", base::FromWide(events.firstError, CP_UTF8).c_str());
        std::fflush(stdout);
        return t;
    };

    BenchEvents serialOne, one, three, two, serialTwo;
    const double tSerial = run("d12, one package at a time", {L"d12"}, 1, serialOne);
    const double tOne = run("d12, side by side", {L"d12"}, n, one);
    const double tThree = run("d10.4 + d11 + d12, side by side", versions, n, three);
    const double tTwo = run("d11 + d12, side by side", {L"d11", L"d12"}, n, two);
    const double tSerialTwo = run("d11 + d12, one package at a time", {L"d11", L"d12"}, 1, serialTwo);

    // The limit by the serial build's step times (a machine whose compilers
    // do not slow each other down), and by the step times of the run itself
    // (the machine as it was: what the scheduler made of it).
    double criticalPath = 0, work = 0;
    Limits(s, {L"d12"}, serialOne, criticalPath, work);
    const double limitOne = std::max(criticalPath, work / n), limitThree = std::max(criticalPath, 3 * work / n);
    std::printf("serial step times: critical path %.2f s, work of one version %.2f s, its copies %.2f s\n",
                criticalPath, work, serialOne.seconds[L"[d12 Win32 " + std::wstring(kCopyStepName) + L"]"]);
    auto ownLimit = [&](const std::vector<std::wstring>& which, const BenchEvents& events) {
        double cp = 0, w = 0;
        Limits(s, which, events, cp, w);
        return std::max(cp, w / n);
    };
    const double ownOne = ownLimit({L"d12"}, one), ownThree = ownLimit(versions, three);
    // The yardstick: what the requires graph allows the run's own step times
    // on as many slots, so that a machine whose compilers slow each other
    // down costs the scheduler nothing; what it leaves is the time between
    // steps (the dispatch, the start of a process, the end seen late).
    const GraphLimits graphOne = WhatTheGraphAllows(s, {L"d12"}, one, n),
                      graphThree = WhatTheGraphAllows(s, versions, three, n),
                      serialGraph = WhatTheGraphAllows(s, {L"d12"}, serialOne, n);
    std::printf("one version:    %.2fx the graph's own schedule (aim <= 1.10): the longest chain first of the run's own "
                "step times on %u slots ends at %.2f s, no schedule of them before %.2f s\n",
                tOne / graphOne.listSchedule, n, graphOne.listSchedule, graphOne.lowerBound);
    std::printf("                %.2fx the limit %.2f s; %.2fx the limit %.2f s of its own step times; %.2fx the "
                "serial build; by the serial step times the graph's schedule ends at %.2f s, the run is %.2fx that\n",
                tOne / limitOne, limitOne, tOne / ownOne, ownOne, tOne / tSerial, serialGraph.listSchedule,
                tOne / serialGraph.listSchedule);
    std::printf("three versions: %.2fx the graph's own schedule (aim <= 1.15): the longest chain first of the run's own "
                "step times on %u slots ends at %.2f s, no schedule of them before %.2f s\n",
                tThree / graphThree.listSchedule, n, graphThree.listSchedule, graphThree.lowerBound);
    std::printf("                %.2fx the limit %.2f s; %.2fx the limit %.2f s of its own step times; %.2fx three "
                "serial builds\n",
                tThree / limitThree, limitThree, tThree / ownThree, ownThree, tThree / (3 * tSerial));
    std::printf("two versions:   %.2fx the same two one package at a time (aim <= 0.60 with 4 or more processors)\n",
                tTwo / tSerialTwo);
    std::printf("packages the strict compiler refused: %d\n", refused);
    return refused ? 1 : 0;
}
