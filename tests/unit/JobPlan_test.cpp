// The engine over the plan of a compile built from the release, with the
// product's compile row and a runner of the test's own: which package step
// starts when, what a failure and a stop take with them, and what the log
// shows. A small current release, fake IDEs; no process is started.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "jobs/JobEngine.h"
#include "files/Folders.h"
#include "keptstate/RunningNote.h"
#include "tests/unit/FakeStepRunner.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Lines = std::vector<std::wstring>;

// The base packages of the current release; the other folders left out.
const wchar_t* const kFolders[] = {L"ExpressCore Library",   L"ExpressGDI+ Library", L"XP Theme Manager",
                                   L"ExpressCommon Library", L"ExpressLibrary",      L"ExpressDataController"};

// Compares the text, not the pointers, since `folder` is a std::wstring; the whole name must
// match, case included.
bool InRelease(const std::wstring& folder) {
    return std::any_of(std::begin(kFolders), std::end(kFolders), [&](const wchar_t* f) { return folder == f; });
}

// Builds the fixture's options for a tree that holds current packages alone: `suffixes` is emptied
// and the given ones go to `currentSuffixes`. The folders to omit are worked out as everything in
// ComponentFolders() that kFolders does not name, so a component folder added to the fixture stays
// out of these tests until it is listed in kFolders.
fx::SuiteOptions Release(std::vector<std::wstring> suffixes) {
    fx::SuiteOptions o;
    o.suffixes = {};
    o.currentSuffixes = std::move(suffixes);
    for (const wchar_t* folder : fx::ComponentFolders())
        if (!InRelease(folder)) o.omit.push_back(folder);
    return o;
}

// The release's packages for a suffix, and what each requires of them.
std::map<std::wstring, std::vector<std::wstring>> Needs(const std::wstring& suffix) {
    std::map<std::wstring, std::vector<std::wstring>> needs;
    for (const auto& p : fx::CurrentPackages()) {
        if (!InRelease(p.folder)) continue;
        // Taking the reference makes the entry even when the package needs nothing. The tests rely
        // on that: needs.size() is their count of the release's packages.
        auto& list = needs[p.base + suffix];
        for (const auto& n : p.needs) {
            const fx::CurrentPackage* other = fx::FindCurrentPackage(n);
            // A need that is unknown or lies in an omitted folder is dropped, because the tree has
            // no such package and nothing could ever build it.
            if (other && InRelease(other->folder)) list.push_back(other->base + suffix);
        }
    }
    return needs;
}

// Every package that needs `name`, however far down.
std::set<std::wstring> Dependents(const std::map<std::wstring, std::vector<std::wstring>>& needs,
                                  const std::wstring& name) {
    // Passes are repeated until one adds nothing, because the map runs in name order and not in
    // order of need. If A needs B and B needs `name`, the first pass reaches A too early and adds
    // only B, the second adds A, and the third finds nothing new and ends the loop. `out` can grow
    // no larger than `needs`, so even a circle of needs comes to an end.
    std::set<std::wstring> out;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [package, list] : needs)
            for (const auto& n : list)
                if ((n == name || out.count(n)) && out.insert(package).second) grew = true;
    }
    return out;
}

// Stands in for the user interface: the engine reports to it, and it keeps what the tests compare
// later. Calls that no test looks at have empty bodies. Assigning `events = {}` between two runs
// clears it in place, so the engine goes on reporting to the same object.
struct Recorder : JobEvents {
    Lines log, output;
    std::wstring status;
    std::vector<StepProgress> progress;
    std::map<std::wstring, StepResult> results;  // by label
    // Goes up with each start and down with each end, so 0 after a run means that every progress
    // display shown was also taken away.
    int progressShown = 0;
    // `ended` says only that the operation is over; `completed` is the `done` flag the engine
    // passed with that end. A run cut short by an error has `stopped` and `ended` set and
    // `completed` false.
    bool ended = false, completed = false, stopped = false;

    void Log(const std::wstring& line) override { log.push_back(line); }
    void Output(const std::wstring& line) override { output.push_back(line); }
    void Status(const std::wstring& text) override { status = text; }
    void VersionStarted(int) override {}
    void ProgressStarted() override { ++progressShown; }
    void ProgressMoved(int) override {}
    void ProgressEnded() override { --progressShown; }
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>&) override {
        // The last result for a label wins; a label that comes again in a later run overwrites the
        // earlier one.
        results[step.Label()] = result;
    }
    void StepsProgressed(const StepProgress& p) override { progress.push_back(p); }
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    // Answers OK at once, so a question from the engine cannot hold up a test.
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override { stopped = true; }
    void OperationEnded(const Operation&, bool done) override {
        ended = true;
        completed = done;
    }
};

class JobPlanTest : public testing::Test {
protected:
    void SetUp() override {
        suite = fx::MakeSuiteTree(L"C:\\kt\\plan suite", Release({L"RS28", L"RS29"}));
        d11 = fx::RegisterFakeIde(L"d11");
        d12 = fx::RegisterFakeIde(L"d12");
        auto owned = std::make_unique<FakeStepRunner>();
        runner = owned.get();
        engine = std::make_unique<JobEngine>(events, Folders::TempFolder(), std::move(owned), std::make_unique<FakeTimers>());
        engine->SetPause(0);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& line : events.log) std::printf("log: %s\n", base::FromWide(line, CP_UTF8).c_str());
    }
    void Start(std::vector<std::wstring> versions, JobOptions options) {
        JobRequest request{SuiteFolder(suite), {}, options};
        for (const auto& v : versions)
            request.ides.push_back({(int)request.ides.size(), {v, v == L"d11" ? d11.binDir : d12.binDir}});
        engine->Start(OperationFor(OperationKind::Compile), request);
    }
    // Ends the running steps one by one, the one started last first, until
    // the run is over; `outcome` gives a package's lines and exit code.
    // Notes the order the packages were built in and what ran at once.
    using Outcome = std::function<std::pair<Lines, DWORD>(const std::wstring& package)>;
    static constexpr DWORD kNotStarted = 0xFFFFFFFF;  // an outcome: the compiler never starts
    void Drive(const Outcome& outcome = {}, size_t limit = 5000) {
        while (engine->Running() && limit--) {
            ASSERT_FALSE(runner->running.empty()) << "the run waits for nothing";
            std::set<std::wstring> versions;
            for (const auto& [id, s] : runner->running) {
                const std::wstring p = FakeStepRunner::PackageOf(s.commandLine);
                if (!p.empty()) versions.insert(p.substr(p.size() - 4));
            }
            if (versions.size() > 1) bothAtOnce = true;
            const auto [id, s] = *runner->running.rbegin();
            const std::wstring package = FakeStepRunner::PackageOf(s.commandLine);
            std::pair<Lines, DWORD> result;
            if (outcome && !package.empty()) result = outcome(package);
            if (!package.empty() && result.second == 0) built.insert(package);
            if (result.second == kNotStarted)
                runner->NotStart(id);
            else
                runner->Finish(id, result.first, result.second);
        }
    }
    // The packages started, in order.
    Lines StartedPackages() const {
        Lines out;
        for (const auto& s : runner->started) {
            const std::wstring p = FakeStepRunner::PackageOf(s.commandLine);
            if (!p.empty()) out.push_back(p);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the engine, and the runner it owns, go before the
    // `events` they report to. Keep `events` declared above `engine`.
    Recorder events;
    std::wstring suite;
    fx::FakeIde d11, d12;
    FakeStepRunner* runner = nullptr;
    std::unique_ptr<JobEngine> engine;
    // Packages that ended with exit code 0. It is not cleared between runs of the same test.
    std::set<std::wstring> built;
    bool bothAtOnce = false;
};

}  // namespace

TEST_F(JobPlanTest, TwoVersionsRunSideBySideEachPackageAfterWhatItRequires) {
    Start({L"d11", L"d12"}, {.jobs = 4});
    // The run's note is there while it runs.
    EXPECT_EQ(RunningNote::Read().versions, (Lines{L"d11", L"d12"}));
    std::set<std::wstring> seen;
    std::map<std::wstring, std::vector<std::wstring>> needs = Needs(L"RS28");
    for (auto& [k, v] : Needs(L"RS29")) needs[k] = v;
    size_t checkedStarts = 0;
    Drive([&](const std::wstring&) -> std::pair<Lines, DWORD> {
        // Every package started so far found what it requires built.
        const Lines started = StartedPackages();
        for (; checkedStarts < started.size(); ++checkedStarts) {
            const std::wstring& p = started[checkedStarts];
            EXPECT_TRUE(needs.count(p)) << base::FromWide(p, CP_UTF8);
            for (const auto& n : needs[p]) EXPECT_TRUE(built.count(n)) << base::FromWide(p + L" before " + n, CP_UTF8);
        }
        return {};
    });
    EXPECT_TRUE(events.ended && events.completed);
    EXPECT_LE(runner->mostAtOnce, 4u);
    EXPECT_EQ(runner->mostAtOnce, 4u);
    EXPECT_TRUE(bothAtOnce) << "the versions ran one after the other";
    // Each package once, and the copies of each version.
    const Lines started = StartedPackages();
    EXPECT_EQ(std::set<std::wstring>(started.begin(), started.end()).size(), started.size());
    EXPECT_EQ(started.size(), needs.size());
    size_t copies = 0;
    for (const auto& s : runner->started) copies += s.script.find(L"xcopy /y /e") != std::wstring::npos;
    EXPECT_EQ(copies, 2u);
    // A console for each script (its programs share it), none for a compiler.
    for (const auto& s : runner->started)
        EXPECT_EQ(s.ownConsole, FakeStepRunner::PackageOf(s.commandLine).empty()) << base::FromWide(s.commandLine, CP_UTF8);
    // The log: the versions' headers and end lines, nothing else.
    Lines sorted = events.log;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Lines{L"Dev 的d11版本已成功编译！！", L"Dev 的d12版本已成功编译！！", L"正在编译Dev的d11版本,请稍候...",
                             L"正在编译Dev的d12版本,请稍候..."}));
    EXPECT_EQ(events.status, L"编译工作全部完成谢谢合作！");
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back().done, events.progress.back().planned);
    EXPECT_EQ(events.progress.back().planned, needs.size() + 2);
    EXPECT_EQ(events.progressShown, 0);
    EXPECT_TRUE(RunningNote::Read().operation.empty()) << "the note outlived its run";
    // The output folders were made before any compiler ran.
    for (const wchar_t* s : {L"RS28", L"RS29"})
        for (const wchar_t* f : {L"BPL", L"DCP", L"DCU"})
            EXPECT_TRUE(base::DirectoryExists(suite + L"Library\\" + s + L"\\Win32\\" + f));
}

TEST_F(JobPlanTest, AFailedPackageNamesItsDependentsAsNotBuiltAndTheOthersAreBuilt) {
    const auto needs = Needs(L"RS29");
    // A package that some, but not all, of the others need.
    std::wstring failing;
    std::set<std::wstring> dependents;
    for (const auto& [name, list] : needs) {
        dependents = Dependents(needs, name);
        if (!dependents.empty() && dependents.size() < needs.size() / 2) {
            failing = name;
            break;
        }
    }
    ASSERT_FALSE(failing.empty());
    Start({L"d12"}, {.jobs = 3});
    const std::wstring errorText = L"C:\\kt\\x.pas(3) Fatal: F2613 Unit 'Missing' not found.";
    Drive([&](const std::wstring& package) -> std::pair<Lines, DWORD> {
        if (package == failing) return {{L"Embarcadero Delphi for Win32 compiler version 36.0", errorText}, 1};
        return {{L"no news"}, 0};
    });
    const Lines started = StartedPackages();
    for (const auto& d : dependents)
        EXPECT_EQ(std::count(started.begin(), started.end(), d), 0) << base::FromWide(d, CP_UTF8);
    EXPECT_EQ(started.size(), needs.size() - dependents.size());

    const std::wstring label = L"[d12 Win32 " + failing + L"]";
    Lines want = {L"正在编译Dev的d12版本,请稍候...",
                  L"【编译错误】：" + label + L" " + errorText};
    for (const auto& [name, list] : needs)  // in the plan's order: by folder, then by name
        if (dependents.count(name)) want.push_back(L"[d12 Win32 " + name + L"] 未编译：它需要的" + failing + L"没有编译成功。");
    want.push_back(L"Dev 的d12版本编译结束，但有1处错误！！");
    Lines got = events.log;
    std::sort(want.begin() + 2, want.end() - 1);
    std::sort(got.begin() + 2, got.end() - 1);
    EXPECT_EQ(got, want);
    EXPECT_EQ(events.status, L"编译工作已结束，但有版本编译时出现错误，请查看日志！");
    EXPECT_EQ(events.results[label], StepResult::Failed);
    for (const auto& d : dependents) EXPECT_EQ(events.results[L"[d12 Win32 " + d + L"]"], StepResult::NotBuilt);
    EXPECT_TRUE(events.completed);

    // A compiler that fails without a word of why: its exit code says it.
    events = {};
    Start({L"d12"}, {.jobs = 3});
    Drive([&](const std::wstring& package) -> std::pair<Lines, DWORD> { return {{}, package == failing ? 2u : 0u}; });
    EXPECT_NE(std::find(events.log.begin(), events.log.end(),
                        L"【编译错误】：" + label + L" 编译器以退出代码2结束。"),
              events.log.end());
    EXPECT_EQ(events.log.back(), L"Dev 的d12版本编译结束，但有1处错误！！");

    // A compiler that could not start after all fails its step the same way.
    events = {};
    Start({L"d12"}, {.jobs = 3});
    Drive([&](const std::wstring& package) -> std::pair<Lines, DWORD> {
        return {{}, package == failing ? kNotStarted : 0u};
    });
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), L"【编译错误】：" + label + L" 无法启动。"), events.log.end());
    for (const auto& d : dependents) EXPECT_EQ(events.results[L"[d12 Win32 " + d + L"]"], StepResult::NotBuilt);
    EXPECT_EQ(events.log.back(), L"Dev 的d12版本编译结束，但有1处错误！！");
}

TEST_F(JobPlanTest, TheOldOutputIsSetAsideAtOnceAndDeletedBesideTheBuild) {
    const std::wstring root = suite + L"Library\\RS29\\Win32";
    ASSERT_TRUE(Folders::MakeFolders(root + L"\\DCU"));
    base::WriteFileBytes(root + L"\\DCU\\stale.dcu", "old");
    // What an earlier run set aside and did not get to delete.
    const std::wstring leftover = root + kSetAsideMark + L"k3Jd9aQz.X1b";
    ASSERT_TRUE(Folders::MakeFolders(leftover + L"\\DCU"));
    base::WriteFileBytes(leftover + L"\\DCU\\older.dcu", "older");

    Start({L"d12"}, {.deleteBeforeCompile = true, .jobs = 4});
    // Out of the way at once: the packages start while it is deleted.
    EXPECT_FALSE(base::FileExists(root + L"\\DCU\\stale.dcu")) << "the old output is still where the build goes";
    EXPECT_FALSE(StartedPackages().empty());
    // Looked for without looking into them, which would hold them open.
    auto aside = [&] {
        Lines out;
        WIN32_FIND_DATAW data;
        base::UniqueFind find(::FindFirstFileW((root + kSetAsideMark + L"*").c_str(), &data));
        if (find)
            do out.push_back(data.cFileName);
            while (::FindNextFileW(find.get(), &data));
        return out;
    };
    for (int i = 0; i < 200 && !aside().empty(); ++i) ::Sleep(50);
    EXPECT_EQ(aside(), Lines{});
    EXPECT_FALSE(base::DirectoryExists(leftover));
    Drive();
    EXPECT_TRUE(events.completed);
    EXPECT_TRUE(base::DirectoryExists(root + L"\\DCU")) << "the build's own folders";
}

// The compilers write into the staging folder (as the fake one here does
// when its step ends); the output tree takes their files only once every
// step of the version built.
TEST_F(JobPlanTest, OnlyAWholeBuildMovesItsStagedFilesIntoTheOutputTree) {
    const auto needs = Needs(L"RS29");
    const std::wstring root = suite + L"Library\\RS29\\Win32";
    auto read = [](const std::wstring& file) {
        std::string bytes;
        return base::ReadFileBytes(file, bytes) ? bytes : std::string("(none)");
    };
    std::map<std::wstring, std::string> before;  // the last build's tree
    for (const auto& [name, list] : needs) before[root + L"\\DCP\\" + name + L".dcp"] = "last build of " + base::FromWide(name, CP_UTF8);
    before[root + L"\\BPL\\not ours.txt"] = "kept";
    for (const auto& [file, bytes] : before) {
        Folders::MakeFolders(base::FolderOf(file));
        base::WriteFileBytes(file, bytes);
    }
    std::wstring failing = needs.begin()->first;  // the first in build order: all else needs it or not
    for (const auto& [name, list] : needs)
        if (!list.empty() && Dependents(needs, name).empty()) failing = name;  // a leaf
    auto compile = [&](bool fails) {
        return [&, fails](const std::wstring& package) -> std::pair<Lines, DWORD> {
            if (fails && package == failing) return {{package + L".dpk(1) Error: E2003 Undeclared identifier: 'x'"}, 1};
            base::WriteFileBytes(root + L"\\kestrune-staging\\DCP\\" + package + L".dcp", "new " + base::FromWide(package, CP_UTF8));
            return {{}, 0};
        };
    };

    Start({L"d12"}, {.jobs = 4});
    Drive(compile(true));
    EXPECT_TRUE(events.completed);
    for (const auto& [file, bytes] : before) EXPECT_EQ(read(file), bytes) << base::FromWide(file, CP_UTF8);
    for (const auto& [name, list] : needs)
        EXPECT_EQ(read(root + L"\\kestrune-staging\\DCP\\" + name + L".dcp"),
                  name == failing ? "(none)" : "new " + base::FromWide(name, CP_UTF8));
    EXPECT_NE(std::find(events.log.begin(), events.log.end(),
                        L"Dev的d12版本没有全部编译成功，编译输出目录未作任何更改；已编译的文件留在" + root +
                            L"\\kestrune-staging中，下次编译从这里继续。"),
              events.log.end());

    // The next build, mended: every file in place, the staging folder gone.
    events = {};
    Start({L"d12"}, {.jobs = 4});
    Drive(compile(false));
    EXPECT_EQ(events.log.back(), L"Dev 的d12版本已成功编译！！");
    for (const auto& [name, list] : needs)
        EXPECT_EQ(read(root + L"\\DCP\\" + name + L".dcp"), "new " + base::FromWide(name, CP_UTF8));
    EXPECT_EQ(read(root + L"\\BPL\\not ours.txt"), "kept");
    EXPECT_FALSE(base::DirectoryExists(root + L"\\kestrune-staging"));
}

// A template's script rewrites its tree in place: the tree is kept as it
// was while the script runs, and comes back unless the version built as a
// whole (also after a stop, or when a killed run left it kept).
TEST_F(JobPlanTest, ATemplatesTreeComesBackUnlessItsBuildSucceeds) {
    const fx::FakeIde xe2 = fx::RegisterFakeIde(L"xe2");
    const std::wstring root = suite + L"Library\\RS16\\Win32", kept = root + L".kestrune-previous";
    auto read = [](const std::wstring& file) {
        std::string bytes;
        return base::ReadFileBytes(file, bytes) ? bytes : std::string("(none)");
    };
    auto put = [](const std::wstring& file, const std::string& bytes) {
        Folders::MakeFolders(base::FolderOf(file));
        base::WriteFileBytes(file, bytes);
    };
    put(root + L"\\BPL\\a.bpl", "last build");
    put(root + L"\\DCP\\old only.dcp", "stale");
    // A tree set aside to be deleted; empty when there is none.
    auto aside = [&] {
        WIN32_FIND_DATAW data;
        base::UniqueFind find(::FindFirstFileW((root + L".kestrune-deleting-*").c_str(), &data));
        return find ? base::FolderOf(root) + data.cFileName : std::wstring();
    };
    enum class End { Fails, Stopped, Builds };
    int edits = 0;
    auto compile = [&](End end) {
        // A source changed since: the script runs.
        put(suite + L"ExpressCore Library\\Sources\\edited.pas", "edit " + std::to_string(++edits));
        events = {};
        engine->Start(OperationFor(OperationKind::Compile), JobRequest{SuiteFolder(suite), {{0, {L"xe2", xe2.binDir}}}, {}});
        ASSERT_EQ(runner->running.size(), 1u);
        EXPECT_FALSE(base::DirectoryExists(root)) << "the tree is still where the script builds";
        EXPECT_TRUE(base::DirectoryExists(kept));
        put(root + L"\\BPL\\a.bpl", "new build");  // as the script writes it
        // What the run deletes beside the build is gone before it ends (the
        // version's end would wait for it on a timer).
        for (int i = 0; i < 200 && base::DirectoryExists(aside()); ++i) ::Sleep(50);
        const FakeStepRunner::RunId id = runner->running.begin()->first;
        if (end == End::Stopped) {
            engine->StopByUser();
            runner->Deliver();
        } else {
            runner->Finish(id, end == End::Fails ? Lines{L"Fatal: F1026 File not found: 'x.dpk'"} : Lines{}, 0);
        }
        EXPECT_EQ(engine->Running(), nullptr);
        EXPECT_FALSE(base::DirectoryExists(kept));
    };
    const std::wstring restored = L"Dev的xe2版本没有全部编译成功，编译输出目录" + root + L"已恢复为这次编译之前的样子。";
    for (End end : {End::Fails, End::Stopped}) {
        compile(end);
        EXPECT_EQ(read(root + L"\\BPL\\a.bpl"), "last build");
        EXPECT_EQ(read(root + L"\\DCP\\old only.dcp"), "stale");
        EXPECT_NE(std::find(events.log.begin(), events.log.end(), restored), events.log.end());
    }
    compile(End::Builds);
    EXPECT_EQ(events.log.back(), L"Dev 的xe2版本已成功编译！！");
    EXPECT_EQ(read(root + L"\\BPL\\a.bpl"), "new build");
    EXPECT_EQ(read(root + L"\\DCP\\old only.dcp"), "stale") << "a file the build did not write again stays";

    // A run killed while the script ran left the kept tree and a tree cut
    // short: the next compile puts the kept one back before anything.
    ASSERT_TRUE(::MoveFileExW(root.c_str(), kept.c_str(), 0));
    put(root + L"\\BPL\\a.bpl", "cut short");
    compile(End::Fails);
    EXPECT_EQ(events.log[0], L"上次编译没有正常结束，已把编译输出目录" + root + L"恢复为那次编译之前的样子。");
    EXPECT_EQ(read(root + L"\\BPL\\a.bpl"), "new build");
    EXPECT_EQ(read(root + L"\\DCP\\old only.dcp"), "stale");
}

TEST_F(JobPlanTest, WithStopOnErrorNothingStartsAfterTheFirstErrorAndTheRunningStepsEnd) {
    Start({L"d11", L"d12"}, {.stopOnError = true, .jobs = 4});
    size_t startedAtError = 0;
    Drive([&](const std::wstring& package) -> std::pair<Lines, DWORD> {
        // The first five packages succeed, so the error comes in the middle of the run with other
        // steps under way. From the sixth on each package fails.
        if (built.size() < 5) return {{}, 0};
        startedAtError = runner->started.size();
        return {{package + L".dpk(1) Error: E2003 Undeclared identifier: 'x'"}, 1};
    });
    // Makes sure an error was really played; otherwise the comparison below would say nothing
    // about stopping.
    ASSERT_GT(startedAtError, 0u);
    EXPECT_EQ(runner->started.size(), startedAtError) << "a step started after the error";
    EXPECT_TRUE(runner->running.empty());
    EXPECT_GE(runner->stopAlls, 1);
    EXPECT_EQ(runner->unmaps, 0) << "nothing of this run mapped w:";
    ASSERT_GE(events.log.size(), 2u);
    EXPECT_EQ(events.log[events.log.size() - 2], L"编译中遇到错误按您的设置已自动退出！！！");
    // rfind with position 0 is a test for a prefix. It ends at "[d1" because the package that
    // failed may belong to d11 or d12. The error line follows the notice that the run was stopped,
    // hence the last two places of the log.
    EXPECT_EQ(events.log.back().rfind(L"【编译错误】：[d1", 0), 0u);
    for (const auto& line : events.log) EXPECT_EQ(line.find(L"已成功编译"), std::wstring::npos);
    EXPECT_EQ(events.status, L"编译中遇到错误按您的设置已自动退出！！！");
    EXPECT_TRUE(events.stopped && events.ended && !events.completed);
}

TEST_F(JobPlanTest, AStopEndsEveryRunningStepAndNothingOfThemCounts) {
    Start({L"d12"}, {.jobs = 8});
    ASSERT_GE(runner->running.size(), 2u);
    const std::map<FakeStepRunner::RunId, FakeStepRunner::Started> wereRunning = runner->running;
    // One gave an error line before the stop: it is dropped with its step.
    ASSERT_TRUE(runner->Line(wereRunning.begin()->first, L"x.pas(1) Error: E2003 Undeclared identifier"));
    // What their compilers may have begun to write, in the staging folder;
    // the last build's files in their final place stay as they were.
    const std::wstring dcp = suite + L"Library\\RS29\\Win32\\kestrune-staging\\DCP\\";
    const std::wstring finalDcp = suite + L"Library\\RS29\\Win32\\DCP\\";
    std::vector<std::wstring> begun, kept;
    for (const auto& [id, s] : wereRunning) {
        const std::wstring package = FakeStepRunner::PackageOf(s.commandLine);
        if (package.empty()) continue;
        for (const wchar_t* ext : {L".dcp", L".bpi"}) {
            begun.push_back(dcp + package + ext);
            base::WriteFileBytes(begun.back(), "cut short");
            kept.push_back(finalDcp + package + ext);
            base::WriteFileBytes(kept.back(), "the last build");
        }
    }
    engine->StopByUser();
    for (const auto& file : begun) EXPECT_FALSE(base::FileExists(file)) << base::FromWide(file, CP_UTF8);
    for (const auto& file : kept) {
        std::string bytes;
        EXPECT_TRUE(base::ReadFileBytes(file, bytes) && bytes == "the last build") << base::FromWide(file, CP_UTF8);
    }
    EXPECT_EQ(engine->Running(), nullptr);
    EXPECT_TRUE(runner->running.empty());
    EXPECT_EQ(runner->started.size(), wereRunning.size());
    EXPECT_EQ(runner->unmaps, 0) << "w: is the user's";
    EXPECT_EQ(events.log, (Lines{L"正在编译Dev的d12版本,请稍候...", L"编译工作已被用户确认终止!!"}));
    for (const auto& [id, s] : wereRunning) {
        const std::wstring package = FakeStepRunner::PackageOf(s.commandLine);
        if (!package.empty()) EXPECT_EQ(events.results[L"[d12 Win32 " + package + L"]"], StepResult::Stopped);
    }
    EXPECT_TRUE(events.stopped && !events.completed);
    EXPECT_EQ(events.progressShown, 0);
    EXPECT_TRUE(RunningNote::Read().operation.empty());
    // An end that comes late changes nothing.
    runner->OnEnded(wereRunning.begin()->first, 0);
    EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(JobPlanTest, LinesOfStepsRunningSideBySideComeTogetherWhenEachEnds) {
    Start({L"d12"}, {.jobs = 3});
    std::vector<FakeStepRunner::RunId> packages;
    for (const auto& [id, s] : runner->running)
        if (!FakeStepRunner::PackageOf(s.commandLine).empty()) packages.push_back(id);
    // Two compilers have to be running for their lines to mix, and the two indexes below depend on
    // it.
    ASSERT_EQ(packages.size(), 2u);
    const auto a = packages[0], b = packages[1];
    const std::wstring pa = FakeStepRunner::PackageOf(runner->running[a].commandLine),
                       pb = FakeStepRunner::PackageOf(runner->running[b].commandLine);
    // The lines arrive as a1, b1, a2, b2, a3, b3. Since b is ended first, the log must read b1,
    // b2, b3, a1, a2, a3: grouped by step, and in the order of the ends.
    for (int i = 1; i <= 3; ++i) {
        runner->Line(a, L"a.pas(" + std::to_wstring(i) + L") Error: E1");
        runner->Line(b, L"b.pas(" + std::to_wstring(i) + L") Error: E1");
    }
    runner->End(b, 1);
    runner->End(a, 1);
    // Ends the run that is still under way. Both steps were over before the stop, so their errors
    // stay in the log, unlike those of a step the stop cuts off.
    engine->StopByUser();
    const std::wstring la = L"【编译错误】：[d12 Win32 " + pa + L"] ", lb = L"【编译错误】：[d12 Win32 " + pb + L"] ";
    Lines errors;
    // Picks out the error lines, leaving aside the version's header and what the stop itself logs.
    for (const auto& line : events.log)
        if (line.rfind(L"【编译错误】", 0) == 0) errors.push_back(line);
    EXPECT_EQ(errors,
              (Lines{lb + L"b.pas(1) Error: E1", lb + L"b.pas(2) Error: E1", lb + L"b.pas(3) Error: E1",
                     la + L"a.pas(1) Error: E1", la + L"a.pas(2) Error: E1", la + L"a.pas(3) Error: E1"}));
    // The compilers' own lines (the command line's -v) alike, as they wrote them.
    EXPECT_EQ(events.output, (Lines{L"b.pas(1) Error: E1", L"b.pas(2) Error: E1", L"b.pas(3) Error: E1",
                                    L"a.pas(1) Error: E1", L"a.pas(2) Error: E1", L"a.pas(3) Error: E1"}));
}

TEST_F(JobPlanTest, AnErrorLineThatComesInTwoPiecesCountsOnce) {
    Start({L"d12"}, {.jobs = 1});
    // The copy script first, then one package at a time.
    FakeStepRunner::RunId id = 0;
    std::wstring package;
    while (engine->Running() && package.empty()) {
        ASSERT_FALSE(runner->running.empty());
        id = runner->running.begin()->first;
        package = FakeStepRunner::PackageOf(runner->running.begin()->second.commandLine);
        if (package.empty()) runner->Finish(id);
    }
    ASSERT_FALSE(package.empty());
    const std::wstring error = L"x.pas(7) Error: E2003 Undeclared identifier: 'y'";
    // The compiler stalls halfway through its line, then writes the rest.
    ASSERT_TRUE(runner->Line(id, error.substr(0, 30), StepRunner::Part::LineBeginning));
    ASSERT_TRUE(runner->Line(id, error));
    runner->End(id, 1);
    Drive();
    const std::wstring logged = L"【编译错误】：[d12 Win32 " + package + L"] " + error;
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), logged), 1);
    EXPECT_EQ(std::count_if(events.log.begin(), events.log.end(),
                            [](const std::wstring& l) { return l.rfind(L"【编译错误】", 0) == 0; }),
              1);
    EXPECT_EQ(events.output, Lines{error});
    EXPECT_EQ(events.log.back(), L"Dev 的d12版本编译结束，但有1处错误！！");
}
