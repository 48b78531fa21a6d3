// The scheduler of a run's plan, without processes: which step may start,
// how many at once, what a failure takes with it; and the default number
// of compilers.
#include <gtest/gtest.h>

#include "jobs/StepPlan.h"
#include "jobs/StepRunner.h"

namespace {

PlannedStep Step(const wchar_t* name, size_t version, std::vector<size_t> needs = {}, int pool = -1) {
    return {{L"d12", L"Win32", name}, version, std::move(needs), pool};
}

// Begins whatever version may begin now; returns them, in order.
std::vector<size_t> BeginAll(StepScheduler& s) {
    std::vector<size_t> begun;
    while (auto next = s.NextVersion()) {
        s.BeginVersion(*next);
        begun.push_back(*next);
    }
    return begun;
}

// Starts whatever may start now; returns the steps started, in order.
std::vector<size_t> StartAll(StepScheduler& s) {
    std::vector<size_t> started;
    while (auto next = s.FindWork()) {
        s.Started(*next);
        started.push_back(*next);
    }
    return started;
}

using Steps = std::vector<size_t>;

}  // namespace

TEST(StepScheduler, ReadyStepsStartUpToTheLimitAndDependentsOnceTheirNeedsAreBuilt) {
    // a and b need nothing; c needs a; d needs c and b.
    StepScheduler s({Step(L"a", 0), Step(L"b", 0), Step(L"c", 0, {0}), Step(L"d", 0, {2, 1})}, 1, 2);
    EXPECT_EQ(StartAll(s), Steps{}) << "a version's steps wait until it opens";
    s.OpenVersion(0);
    EXPECT_EQ(StartAll(s), (Steps{0, 1}));
    EXPECT_FALSE(s.CanRunMore());
    EXPECT_TRUE(s.Ended(1, StepResult::Built).empty());
    EXPECT_EQ(StartAll(s), Steps{}) << "c waits for a, d for c";
    s.Ended(0, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{2});
    s.Ended(2, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{3});
    s.Ended(3, StepResult::Built);
    EXPECT_TRUE(s.AllFinished());
    EXPECT_EQ(s.Done(), 4u);
    EXPECT_TRUE(s.VersionFinished(0));
}

TEST(StepScheduler, TheLongestWayToTheEndStartsFirst) {
    // alone; head <- mid <- tail; a slow step that waits for nothing.
    PlannedStep slow = Step(L"copies", 0);
    slow.weight = 5;
    StepScheduler s({Step(L"alone", 0), Step(L"head", 0), Step(L"mid", 0, {1}), Step(L"tail", 0, {2}), slow}, 1, 1);
    s.OpenVersion(0);
    EXPECT_EQ(StartAll(s), Steps{4});
    s.Ended(4, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{1}) << "the head of the chain before the one alone";
    s.Ended(1, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{2});
    s.Ended(2, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{0}) << "equal ways: plan order";
    s.Ended(0, StepResult::Built);
    EXPECT_EQ(StartAll(s), Steps{3});
}

TEST(StepScheduler, AFailureTakesEveryStepThatNeedsItAndNothingElse) {
    // core <- lib <- grid <- design; core <- skins; other stands alone.
    StepScheduler s({Step(L"core", 0), Step(L"lib", 0, {0}), Step(L"grid", 0, {1}), Step(L"design", 0, {2, 0}),
                     Step(L"skins", 0, {0}), Step(L"other", 0)},
                    1, 8);
    s.OpenVersion(0);
    EXPECT_EQ(StartAll(s), (Steps{0, 5}));
    EXPECT_EQ(s.Ended(0, StepResult::Failed), (Steps{1, 2, 3, 4}));
    for (size_t i : {1, 2, 3, 4}) EXPECT_EQ(s.ResultOf(i), StepResult::NotBuilt);
    EXPECT_EQ(StartAll(s), Steps{});
    EXPECT_FALSE(s.VersionFinished(0)) << "other still runs";
    s.Ended(5, StepResult::Built);
    EXPECT_TRUE(s.AllFinished());
}

TEST(StepScheduler, AVersionHoldsItsPoolFromItsBeginningToItsEnd) {
    // Two templates (versions 0 and 1, pool 0 of depth 1), a package of
    // version 2, and a third template version.
    StepScheduler s({Step(L"", 0, {}, 0), Step(L"", 1, {}, 0), Step(L"pkg", 2), Step(L"", 3, {}, 0)}, 4, 4, {1});
    EXPECT_EQ(BeginAll(s), (Steps{0, 2})) << "the others of the pool wait, in their order";
    EXPECT_EQ(s.Phase(1), VersionPhase::Waiting);
    for (size_t v : {0, 2}) s.OpenVersion(v);
    EXPECT_EQ(StartAll(s), (Steps{0, 2}));
    s.Ended(0, StepResult::Built);
    EXPECT_EQ(BeginAll(s), Steps{}) << "the pool is the version's until it ends";
    s.EndVersion(0);
    EXPECT_EQ(BeginAll(s), Steps{1});
    s.OpenVersion(1);
    EXPECT_EQ(StartAll(s), Steps{1});
    s.Halt();
    s.EndVersion(1);
    EXPECT_EQ(BeginAll(s), Steps{}) << "halted: no version begins";
}

TEST(StepScheduler, AHaltStartsNothingMoreAndTheRunningOnesStillEnd) {
    StepScheduler s({Step(L"a", 0), Step(L"b", 0), Step(L"c", 0)}, 1, 1);
    s.OpenVersion(0);
    EXPECT_EQ(StartAll(s), Steps{0});
    s.Halt();
    s.Ended(0, StepResult::Stopped);
    EXPECT_EQ(StartAll(s), Steps{});
    EXPECT_EQ(s.Running(), 0u);
    EXPECT_EQ(s.ResultOf(0), StepResult::Stopped);
}

TEST(StepScheduler, IdentityAndProgressTexts) {
    EXPECT_EQ((StepIdentity{L"d12", L"Win32", L"dxCoreRS29"}.Label()), L"[d12 Win32 dxCoreRS29]");
    EXPECT_EQ((StepIdentity{L"d7", L"Win32", L""}.Label()), L"[d7 Win32]");
    EXPECT_EQ((StepIdentity{L"d12", L"", L"注册表"}.Label()), L"[d12 注册表]");
    EXPECT_EQ((StepIdentity{L"d12", L"Win64", L"x"}.Short()), L"d12 64位");
}

TEST(Parallelism, OnePerProcessorAsLongAsEachHasAGigabyteOfFreeMemory) {
    const unsigned long long gb = 1ull << 30;
    const struct {
        unsigned processors;
        unsigned long long free;
        unsigned want;
    } cases[] = {
        {8, 64 * gb, 8},      // memory to spare
        {8, 3 * gb + 1, 3},   // memory decides
        {16, gb / 2, 1},      // never none
        {0, 64 * gb, 1},      // no figure for the processors
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParallelismFor(c.processors, c.free), c.want) << c.processors << " processors, " << c.free << " bytes";
    EXPECT_GE(DefaultParallelism(), 1u);
}
