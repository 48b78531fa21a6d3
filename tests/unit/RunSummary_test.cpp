// A run's summary as its end tells it: each version's steps and time, the
// versions that ran no step, the run's total, and the lines logged before
// the run's end goes on (a nested run counted apart).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/Operations.h"
#include "jobs/RunSummary.h"

namespace {

using Lines = std::vector<std::wstring>;

TEST(Duration, WholeSecondsInTheirUnits) {
    const struct {
        uint64_t ms;
        const wchar_t* text;
    } cases[] = {{0, L"不到1秒"},          {999, L"不到1秒"},       {1000, L"1秒"},
                 {59999, L"59秒"},         {60000, L"1分00秒"},     {125400, L"2分05秒"},
                 {3600000, L"1小时00分00秒"}, {3725000, L"1小时02分05秒"}};
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;
}

TEST(Tally, EachVersionItsStepsAndTimeThenTheRun) {
    RunTally t;
    t.Begin(1000);
    const StepIdentity a{L"d12", L"Win32", L"dxCoreRS29"}, b{L"d12", L"Win32", L"cxGridRS29"},
        c{L"d12", L"Win64", L"dxCoreRS29"}, x{L"xe2", L"", L""};
    t.StepStarted(a, 3000);  // after the version's pause: its time starts here
    t.StepStarted(x, 3500);
    t.StepEnded(a, StepResult::Built, 4000);
    t.StepStarted(b, 4000);
    t.StepStarted(c, 4100);
    t.StepEnded(b, StepResult::Failed, 9000);
    t.StepEnded(c, StepResult::NotBuilt, 9000);
    t.VersionEnded(L"d12", VersionState::DoneWithErrors, 2, 9500);
    t.StepEnded(x, StepResult::Built, 70000);
    t.VersionEnded(L"xe2", VersionState::Done, 0, 70500);
    // Passed over: no step, no time.
    t.VersionEnded(L"d7", VersionState::Skipped, 0, 70500);
    t.End(71000);
    EXPECT_EQ(t.Lines(L"编译"), (Lines{
                                   L"d12 编译（有错误）：成功 1 步，失败 1 步，未编译 1 步，错误 2 处，用时 6秒。",
                                   L"xe2 编译：成功 1 步，失败 0 步，未编译 0 步，用时 1分07秒。",
                                   L"d7 编译（已跳过）：用时 不到1秒。",
                                   L"合计 3 个版本：成功 2 步，失败 1 步，未编译 1 步，错误 2 处，用时 1分10秒。",
                               }));
}

TEST(Tally, AStoppedRunNamesWhatItCutShort) {
    RunTally t;
    t.Begin(0);
    const StepIdentity a{L"d11", L"Win32", L"p1"}, b{L"d11", L"Win32", L"p2"};
    t.StepStarted(a, 0);
    t.StepStarted(b, 0);
    t.StepEnded(a, StepResult::Built, 2000);
    t.StepEnded(b, StepResult::Stopped, 2500);
    t.VersionEnded(L"d11", VersionState::Stopped, 0, 2500);
    t.End(2600);
    EXPECT_EQ(t.Lines(L"安装"), (Lines{
                                   L"d11 安装（已终止）：成功 1 步，失败 0 步，未安装 0 步，中止 1 步，用时 2秒。",
                                   L"合计 1 个版本：成功 1 步，失败 0 步，未安装 0 步，中止 1 步，用时 2秒。",
                               }));
}

// Watches what goes on: the log lines and the run's end, in order.
class Watch : public JobEvents {
public:
    Lines calls;
    void Log(const std::wstring& line) override { calls.push_back(line); }
    void Status(const std::wstring&) override {}
    void VersionStarted(const std::wstring&) override {}
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity& s) override { calls.push_back(L"step:" + s.Label()); }
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void OperationStarted(const Operation& op) override { calls.push_back(L"started:" + op.idleCaption); }
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation& op, bool) override { calls.push_back(L"ended:" + op.idleCaption); }
};

uint64_t g_now = 0;
uint64_t Now() { return g_now; }

TEST(SummaryEvents, LinesBeforeTheEndANestedRunApartARunOfNoVersionWithout) {
    Watch watch;
    SummaryEvents events(watch, Now);
    const Operation& compile = OperationFor(OperationKind::Compile);
    const Operation& install = OperationFor(OperationKind::Install);
    g_now = 0;
    events.OperationStarted(compile);
    const StepIdentity a{L"d12", L"Win32", L"p"};
    events.StepStarted(a);
    // Started while the first winds down: its own count.
    events.OperationStarted(install);
    g_now = 3000;
    events.VersionEnded(L"d7", VersionState::Done, 0);
    events.OperationEnded(install, true);
    events.StepEnded(a, StepResult::Built, {});
    events.VersionEnded(L"d12", VersionState::Done, 0);
    events.OperationEnded(compile, true);
    // Refused before any version: nothing to sum up.
    events.OperationStarted(compile);
    events.OperationEnded(compile, false);
    EXPECT_EQ(watch.calls, (Lines{
                               L"started:编译",
                               L"step:[d12 Win32 p]",
                               L"started:安装",
                               L"d7 安装：用时 不到1秒。",
                               L"合计 1 个版本：成功 0 步，失败 0 步，未安装 0 步，用时 3秒。",
                               L"ended:安装",
                               L"d12 编译：成功 1 步，失败 0 步，未编译 0 步，用时 3秒。",
                               L"合计 1 个版本：成功 1 步，失败 0 步，未编译 0 步，用时 3秒。",
                               L"ended:编译",
                               L"started:编译",
                               L"ended:编译",
                           }));
}

}  // namespace
