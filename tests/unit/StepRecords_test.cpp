// The engine with the build record, without processes: a fake compiler that
// writes the files a package build leaves, and fake timers that show
// whether a version waited for its pause.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "jobs/JobEngine.h"
#include "jobs/QuietEvents.h"
#include "files/Folders.h"
#include "tests/unit/FakeStepRunner.h"
#include "base/Text.h"

namespace {

using Lines = std::vector<std::wstring>;

const wchar_t* const kFolders[] = {L"ExpressCore Library", L"ExpressGDI+ Library", L"XP Theme Manager",
                                   L"ExpressCommon Library", L"ExpressLibrary"};

class Events : public QuietEvents {
public:
    Lines log;
    std::map<std::wstring, StepResult> results;
    void Log(const std::wstring& line) override { log.push_back(line); }
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>&) override {
        results[step.name] = result;
    }
};

class StepRecordsTest : public testing::Test {
protected:
    void SetUp() override {
        fx::SuiteOptions o;
        o.suffixes = {};
        o.currentSuffixes = {L"RS29"};
        for (const wchar_t* folder : fx::ComponentFolders())
            if (std::none_of(std::begin(kFolders), std::end(kFolders), [&](const wchar_t* f) { return folder == std::wstring(f); }))
                o.omit.push_back(folder);
        // A record of an earlier run would make this one's first compile a no-op.
        fx::RemoveTree(L"C:\\kt\\record suite");
        suite = fx::MakeSuiteTree(L"C:\\kt\\record suite", o);
        for (const auto& p : fx::CurrentPackages())
            if (std::any_of(std::begin(kFolders), std::end(kFolders), [&](const wchar_t* f) { return p.folder == f; }))
                packages.insert(p.base + L"RS29");
        d12 = fx::RegisterFakeIde(L"d12");
        auto ownedRunner = std::make_unique<FakeStepRunner>();
        auto ownedTimers = std::make_unique<FakeTimers>();
        runner = ownedRunner.get();
        timers = ownedTimers.get();
        engine = std::make_unique<JobEngine>(events, Folders::TempFolder(), std::move(ownedRunner), std::move(ownedTimers));
        engine->SetPause(2000);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& line : events.log) std::printf("log: %s\n", base::FromWide(line, CP_UTF8).c_str());
    }

    // One compile to its end: each compiler writes its package's .bpl (new
    // bytes every time), .bpi and .dcp (`dcp` says its bytes). Returns the
    // packages compiled and whether the version waited for its pause.
    struct Run {
        std::set<std::wstring> compiled;
        bool paused = false;
    };
    Run Compile(const std::function<std::string(const std::wstring& package)>& dcp = {}) {
        runner->started.clear();
        events.log.clear();
        events.results.clear();
        JobRequest request{SuiteFolder(suite), {{0, {L"d12", d12.binDir}}}, {}};
        engine->Start(OperationFor(OperationKind::Compile), request);
        Run run;
        const std::wstring root = suite + L"Library\\RS29\\Win32\\";
        for (int limit = 5000; engine->Running() && limit--;) {
            if (!timers->pending.empty()) {
                run.paused = true;
                auto next = std::move(timers->pending.front());
                timers->pending.erase(timers->pending.begin());
                next();
                continue;
            }
            if (runner->running.empty()) break;
            const auto [id, s] = *runner->running.rbegin();
            const std::wstring package = FakeStepRunner::PackageOf(s.commandLine);
            if (!package.empty()) {
                run.compiled.insert(package);
                const fx::CurrentPackage* p = fx::FindCurrentPackage(package.substr(0, package.size() - 4));
                base::WriteFileBytes(root + L"BPL\\" + fx::CurrentBplName(*p, L"RS29"), "bpl " + std::to_string(++serial));
                base::WriteFileBytes(root + L"DCP\\" + package + L".bpi", "bpi of " + base::FromWide(package, CP_UTF8));
                base::WriteFileBytes(root + L"DCP\\" + package + L".dcp",
                                     dcp ? dcp(package) : "dcp of " + base::FromWide(package, CP_UTF8));
            }
            runner->Finish(id);
        }
        EXPECT_FALSE(engine->Running());
        return run;
    }
    std::set<std::wstring> ThatNeed(const std::wstring& base) {
        std::set<std::wstring> names = {base};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& p : fx::CurrentPackages())
                for (const auto& n : p.needs)
                    if (names.count(n) && packages.count(p.base + L"RS29") && names.insert(p.base).second) grew = true;
        }
        std::set<std::wstring> out;
        for (const auto& n : names) out.insert(n + L"RS29");
        return out;
    }
    void ChangeUnit(const std::wstring& folder, const std::string& text) {
        base::WriteFileBytes(suite + folder + L"\\Sources\\" + fx::UnitOfFolder(folder) + L".pas", text);
    }

    Events events;
    std::wstring suite;
    std::set<std::wstring> packages;
    fx::FakeIde d12;
    FakeStepRunner* runner = nullptr;
    FakeTimers* timers = nullptr;
    std::unique_ptr<JobEngine> engine;
    int serial = 0;
};

bool Has(const Lines& lines, const std::wstring& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

}  // namespace

TEST_F(StepRecordsTest, NothingChangedRunsNothingWaitsNoPauseAndSaysHowManyWereUpToDate) {
    const Run first = Compile();
    EXPECT_TRUE(first.paused);
    EXPECT_EQ(first.compiled, packages);

    const Run second = Compile();
    EXPECT_FALSE(second.paused) << "nothing to build, nothing to wait for";
    EXPECT_TRUE(runner->started.empty()) << "not even the copies";
    const std::wstring n = std::to_wstring(packages.size());
    EXPECT_TRUE(Has(events.log, L"d12 32位：" + n + L"个包中" + n + L"个无需重新编译"));
    EXPECT_TRUE(Has(events.log, L"Dev 的d12版本已成功编译！！"));
    for (const auto& p : packages) EXPECT_EQ(events.results[p], StepResult::UpToDate) << base::FromWide(p, CP_UTF8);
}

TEST_F(StepRecordsTest, ARebuiltPackageWhoseDcpCameOutTheSameLeavesItsDependentsAndAChangedOneRunsThemAll) {
    Compile();
    // The root's unit changes; its .dcp comes out as it was.
    ChangeUnit(L"ExpressCore Library", "unit dxCore; interface implementation end. // 2");
    const Run same = Compile();
    EXPECT_TRUE(same.paused);
    EXPECT_EQ(same.compiled, (std::set<std::wstring>{L"dxCoreRS29", L"dcldxCoreRS29"}));
    const std::wstring n = std::to_wstring(packages.size());
    EXPECT_TRUE(Has(events.log, L"d12 32位：" + n + L"个包中" + std::to_wstring(packages.size() - 2) + L"个无需重新编译"));

    // Again, and this time every .dcp it touches comes out new: all that need it, however far down.
    ChangeUnit(L"ExpressCore Library", "unit dxCore; interface implementation end. // 3");
    const Run changed = Compile([](const std::wstring& p) { return "dcp of " + base::FromWide(p, CP_UTF8) + " 3"; });
    std::set<std::wstring> expected = ThatNeed(L"dxCore");
    expected.insert(L"dcldxCoreRS29");
    EXPECT_EQ(changed.compiled, expected);
    EXPECT_LT(expected.size(), packages.size());

    // A compiler that fails: it alone runs next time, and its dependents
    // wait; a stopped run's compilers run again.
    ChangeUnit(L"XP Theme Manager", "unit dxTheme; interface implementation end. // 4");
    runner->started.clear();
    JobRequest request{SuiteFolder(suite), {{0, {L"d12", d12.binDir}}}, {}};
    engine->Start(OperationFor(OperationKind::Compile), request);
    while (!timers->pending.empty()) {
        auto next = std::move(timers->pending.front());
        timers->pending.erase(timers->pending.begin());
        next();
    }
    for (const auto& [id, s] : std::map<StepRunner::RunId, FakeStepRunner::Started>(runner->running))
        if (FakeStepRunner::PackageOf(s.commandLine) == L"dxThemeRS29") runner->Finish(id, {L"Fatal: F2039 Could not create output file"}, 1);
    engine->StopByUser();
    runner->Deliver();
    EXPECT_FALSE(engine->Running());
    const Run after = Compile();
    EXPECT_TRUE(after.compiled.count(L"dxThemeRS29"));
    EXPECT_EQ(Compile().compiled, std::set<std::wstring>{});
}
