// The operation frame and the script job, run by the engine alone (no
// window), with the compile row and a template of the tests' own
// (rc_TestJob), watched through a recording events double.
#include <gtest/gtest.h>

#include <deque>

#include <chrono>

#include "jobs/JobEngine.h"
#include "tests/unit/FakeStepRunner.h"
#include "files/Folders.h"
#include "keptstate/JobFileLedger.h"
#include "processes/Processes.h"
#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

std::wstring SelfDir() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return base::FolderOf(self);
}

// What the test's rows read and note, a test's own.
struct Hooks {
    std::wstring command = L"rem";  // what the template runs in its middle
    std::wstring ranMarker;         // the file the template writes when it runs
    int beforeCalls = 0, afterCalls = 0;
    PreCheck before = PreCheck::GoOn;
    bool afterSucceeds = true;
    PreCheck d7Check = PreCheck::GoOn;  // d7's pre-check, where a row asks it
};

PreCheck PrepareTest(const Hooks& hooks, VersionJob& job) {
    job.placeholders = {{L"%1", job.ide.version}, {L"%3", hooks.command}, {L"%5", hooks.ranMarker}};
    return PreCheck::GoOn;
}

// The compile row with a template, values and steps of the tests' own. Its
// texts are the product's; the tests write out the lines they expect. The
// engine puts the suite folder into %4.
Operation TestRow(const Hooks& hooks) {
    Operation o = OperationFor(OperationKind::Compile);
    o.resource = L"rc_TestJob";
    o.suitePlaceholder = L"%4";
    o.pathPlaceholders = {L"%3", L"%5"};
    o.prepare = Preparing([&hooks](VersionJob& job) { return PrepareTest(hooks, job); });
    o.beforeScripts = nullptr;
    o.afterScripts = nullptr;
    return o;
}

// A row without the texts of versions that met errors: every version that
// runs through ends on its success line.
Operation TestOperation(const Hooks& hooks) {
    Operation o = TestRow(hooks);
    o.errorsLineMiddle.clear();
    o.completionWithErrors.clear();
    return o;
}

// The row with the steps around a version's scripts and the texts of
// versions that met errors.
Operation OperationWithSteps(Hooks& hooks) {
    Operation o = TestRow(hooks);
    o.beforeScripts = [&hooks](VersionJob&) {
        ++hooks.beforeCalls;
        return hooks.before;
    };
    o.afterScripts = [&hooks](VersionJob& job, reg::RegistryTarget&) {
        ++hooks.afterCalls;
        if (!hooks.afterSucceeds) job.events.Log(L"after failed");
        return hooks.afterSucceeds;
    };
    return o;
}

// What the engine told, in order.
struct Recorder : JobEvents {
    std::vector<std::wstring> log;
    std::wstring status;
    std::vector<std::wstring> versions;
    int progressShown = 0;  // started minus ended
    bool started = false, stopped = false, ended = false, completed = false;

    void Log(const std::wstring& line) override { log.push_back(line); }
    void Status(const std::wstring& text) override { status = text; }
    void VersionStarted(const std::wstring& version) override { versions.push_back(version); }
    void ProgressStarted() override { ++progressShown; }
    void ProgressMoved(int) override {}
    void ProgressEnded() override { --progressShown; }
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void OperationStarted(const Operation&) override { started = true; }
    void OperationStopped(const Operation&) override { stopped = true; }
    void OperationEnded(const Operation&, bool done) override {
        ended = true;
        completed = done;
    }
};

std::wstring TempDir = Folders::TempFolder();

std::wstring MakeSuite(const std::wstring& name) {
    std::wstring root = TempDir + name;
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\ExpressLibrary").c_str(), nullptr);
    return root + L"\\";
}

// Clicks the operation button after `ms`, as a user would while it runs.
bool g_driveMappedAtClick = false;
JobEngine* g_engine = nullptr;

void CALLBACK ClickNow(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    g_driveMappedAtClick = ::GetFileAttributesW(L"W:\\") != INVALID_FILE_ATTRIBUTES;
    g_engine->StopByUser();
}

void ClickLater(int ms) { ::SetTimer(nullptr, 0, ms, ClickNow); }

std::vector<std::wstring> BatFilesIn(const std::wstring& dir) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((dir + L"*.bat").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do out.push_back(fd.cFileName);
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

}  // namespace

class JobFrameTest : public testing::Test {
protected:
    void SetUp() override {
        suite = MakeSuite(L"kt suite");
        hooks.ranMarker = TempDir + L"kt-ran.txt";
        ::DeleteFileW(hooks.ranMarker.c_str());
        engine = std::make_unique<JobEngine>(events, TempDir);
        g_engine = engine.get();
        // Two IDEs, the second one ticked; the test program stands in for their executables.
        ides = {{{L"d7", SelfDir()}}, {{L"xe2", SelfDir()}}};
        ticked = {false, true};
    }
    // A row kept as long as the engine may run it.
    const Operation& Row(Operation row) { return rows.emplace_back(std::move(row)); }
    void Run() { Run(Row(TestOperation(hooks))); }
    void Run(const Operation& operation) {
        JobRequest request{SuiteFolder(suite), {}, {}};
        for (size_t i = 0; i < ides.size(); ++i)
            if (ticked[i]) request.ides.push_back(ides[i]);
        engine->Run(operation, request);
    }
    std::vector<std::wstring> Log() const { return events.log; }
    void TearDown() override {
        if (HasFailure())
            for (const auto& line : Log()) std::printf("log: %s\n", base::FromWide(line, CP_UTF8).c_str());
        g_engine = nullptr;
    }
    std::wstring Status() const { return events.status; }

    Recorder events;
    Hooks hooks;
    std::deque<Operation> rows;
    std::unique_ptr<JobEngine> engine;
    std::wstring suite;
    std::vector<SelectedIde> ides;
    std::vector<bool> ticked;
};

TEST_F(JobFrameTest, TwoVersionsRunOneAfterTheOtherUnderTheirOwnNames) {
    ticked[0] = true;
    Run();
    auto log = Log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], L"正在编译Dev的d7版本,请稍候...");
    EXPECT_EQ(log[1], L"【编译错误】：Error: version d7 dev " + suite.substr(0, suite.size() - 1));
    EXPECT_EQ(log[3], L"Dev 的d7版本已成功编译！！");
    EXPECT_EQ(log[4], L"正在编译Dev的xe2版本,请稍候...");
    EXPECT_EQ(log[7], L"Dev 的xe2版本已成功编译！！");
    // Each script under its own random name, each deleted after its run.
    std::wstring first = log[2].substr(log[2].rfind(L' ') + 1), second = log[6].substr(log[6].rfind(L' ') + 1);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(Status(), L"编译工作全部完成谢谢合作！");
    EXPECT_EQ(events.versions, (std::vector<std::wstring>{L"d7", L"xe2"}));
    EXPECT_TRUE(events.started && events.ended && events.completed && !events.stopped);
    EXPECT_EQ(events.progressShown, 0);
    EXPECT_EQ(engine->Running(), nullptr);
}

TEST_F(JobFrameTest, AStopDuringThePauseNeverWritesNorRunsTheScript) {
    ClickLater(500);
    Run();
    // The version's header comes when its pause is over: never.
    EXPECT_EQ(Log(), (std::vector<std::wstring>{L"编译工作已被用户确认终止!!"}));
    EXPECT_FALSE(base::FileExists(hooks.ranMarker));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(Status(), L"编译工作已被用户确认终止!!");
    EXPECT_TRUE(events.stopped && events.ended && !events.completed);
}

TEST_F(JobFrameTest, AStopWhileTheScriptRunsEndsItAndTheCompilerItStartedOnly) {
    // The script's long step is a "DCC32.exe": a stop ends the script's own
    // process and everything it started. A "DCC32.exe" of the user's own,
    // started beside it, goes on.
    std::wstring dcc = TempDir + L"DCC32.exe";
    ASSERT_TRUE(::CopyFileW((SelfDir() + L"jobsleep.exe").c_str(), dcc.c_str(), FALSE));
    const std::wstring usersFolder = TempDir + L"kt user\\";
    ::CreateDirectoryW(usersFolder.c_str(), nullptr);
    const std::wstring usersDcc = usersFolder + L"DCC32.exe";
    ASSERT_TRUE(::CopyFileW((SelfDir() + L"jobsleep.exe").c_str(), usersDcc.c_str(), FALSE));
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring usersLine = L"\"" + usersDcc + L"\" 30000";
    ASSERT_TRUE(::CreateProcessW(nullptr, usersLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &si, &pi));
    base::UniqueHandle users(pi.hProcess), usersThread(pi.hThread);
    base::ScopeExit endUsers([&] { ::TerminateProcess(users.get(), 0); });
    hooks.command = L"\"" + dcc + L"\" 20000";
    ClickLater(3500);
    auto started = std::chrono::steady_clock::now();
    Run();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(base::FileExists(hooks.ranMarker));
    // The script mapped w: and was ended before it unmapped it: the stop did.
    EXPECT_TRUE(g_driveMappedAtClick);
    EXPECT_EQ(::GetFileAttributesW(L"W:\\"), INVALID_FILE_ATTRIBUTES);
    auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), L"编译工作已被用户确认终止!!");
    for (const auto& line : log) EXPECT_EQ(line.find(L"已成功编译"), std::wstring::npos);
    EXPECT_EQ(Status(), L"编译工作已被用户确认终止!!");
    tk::Application::PumpUntil(nullptr, 500);
    EXPECT_EQ(::WaitForSingleObject(users.get(), 0), (DWORD)WAIT_TIMEOUT) << "the user's compiler was ended";
    // Ours is gone: the one DCC32.exe left is the user's.
    EXPECT_TRUE(Processes::CheckAnyProcess({L"DCC32.exe"}));
    ::TerminateProcess(users.get(), 0);
    ::WaitForSingleObject(users.get(), 5000);
    EXPECT_FALSE(Processes::CheckAnyProcess({L"DCC32.exe"}));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
}

TEST_F(JobFrameTest, ASuiteFolderWithPercentArrivesIntact) {
    suite = MakeSuite(L"kt 100% %PATH% suite");
    Run();
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], L"【编译错误】：Error: version xe2 dev " + TempDir + L"kt 100% %PATH% suite");
}

TEST_F(JobFrameTest, ASuiteFolderWithDcuAndWin32InItsPathIsNotRewritten) {
    ::CreateDirectoryW((TempDir + L"DCU").c_str(), nullptr);
    suite = MakeSuite(L"DCU\\Win32 libs");
    ticked = {true, false};  // d7: both rewrites apply to the script
    Run();
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], L"【编译错误】：Error: version d7 dev " + TempDir + L"DCU\\Win32 libs");
}

TEST_F(JobFrameTest, ATemporaryFolderWithBlanksStillRuns) {
    const std::wstring blanks = TempDir + L"with blanks & more\\";
    ::CreateDirectoryW(blanks.c_str(), nullptr);
    engine = std::make_unique<JobEngine>(events, blanks);
    Run();
    EXPECT_TRUE(base::FileExists(hooks.ranMarker));
    EXPECT_EQ(Log().back(), L"Dev 的xe2版本已成功编译！！");
}

TEST_F(JobFrameTest, ASuiteFolderWithABatchOrListCharacterIsRefusedBeforeAnyScript) {
    // "&" splits a script's command; ";" splits an item of the IDE's path lists.
    for (const wchar_t* name : {L"kt a&b", L"kt R;D"}) {
        SCOPED_TRACE(base::FromWide(name, CP_UTF8));
        events = {};
        suite = MakeSuite(name);
        Run(Row(OperationWithSteps(hooks)));
        auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(std::wstring(name).substr(4, 1)), std::wstring::npos);
        EXPECT_EQ(Status(), log[0]);
        EXPECT_FALSE(base::FileExists(hooks.ranMarker));
        EXPECT_TRUE(BatFilesIn(TempDir).empty());
        EXPECT_FALSE(events.started);
        EXPECT_EQ(hooks.beforeCalls, 0);
    }
}

TEST_F(JobFrameTest, ErrorLinesAndAnUnrunnableCommandEndTheVersionWithTheirCount) {
    // The template echoes two error lines; the command processor reports a
    // command it cannot find in words without any error word.
    hooks.command = L"kt-no-such-command";
    ticked[0] = true;
    Run(Row(OperationWithSteps(hooks)));
    auto log = Log();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_NE(log[3].find(L"内部或外部命令"), std::wstring::npos) << base::FromWide(log[3], CP_UTF8);
    EXPECT_EQ(log[4], L"Dev 的d7版本编译结束，但有3处错误！！");
    EXPECT_EQ(log[9], L"Dev 的xe2版本编译结束，但有3处错误！！");
    for (const auto& line : log) EXPECT_EQ(line.find(L"已成功编译"), std::wstring::npos);
    EXPECT_EQ(Status(), L"编译工作已结束，但有版本编译时出现错误，请查看日志！");
    EXPECT_TRUE(events.completed);
    EXPECT_EQ(hooks.beforeCalls, 2);
    EXPECT_EQ(hooks.afterCalls, 2);
}

TEST_F(JobFrameTest, AFailedStepAfterTheScriptCountsAsAnError) {
    hooks.afterSucceeds = false;
    Run(Row(OperationWithSteps(hooks)));
    auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], L"after failed");
    EXPECT_EQ(log.back(), L"Dev 的xe2版本编译结束，但有3处错误！！");
}

TEST_F(JobFrameTest, AStepBeforeTheScriptThatRefusesEndsTheRunBeforeAnythingRuns) {
    hooks.before = PreCheck::Refuse;
    ticked[0] = true;
    Run(Row(OperationWithSteps(hooks)));
    EXPECT_EQ(hooks.beforeCalls, 1) << "no further version";
    EXPECT_EQ(hooks.afterCalls, 0);
    EXPECT_FALSE(base::FileExists(hooks.ranMarker));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(events.ended && !events.completed);
}

TEST_F(JobFrameTest, AValueOutsideTheCodePageIsRefusedBeforeAnythingIsWritten) {
    // Neither exists, so neither has a short name that code page 936 holds.
    const std::wstring suiteOutside = TempDir + L"kt 없는 폴더";
    const std::wstring markerOutside = TempDir + L"kt 없는.txt";
    const struct {
        const char* what;
        std::wstring suite, marker, named;  // `named`: the value the message names
    } cases[] = {
        {"the suite folder", suiteOutside + L"\\", TempDir + L"kt-ran.txt", suiteOutside},
        {"a placeholder before the suite folder", suiteOutside + L"\\", markerOutside, markerOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events = {};
        hooks.beforeCalls = 0;
        suite = c.suite;
        hooks.ranMarker = c.marker;
        ticked[0] = true;
        Run(Row(OperationWithSteps(hooks)));
        const std::wstring message = L"路径中含有当前系统代码页无法表示的字符，且没有可用的短文件名，无法生成批处理文件：" + c.named;
        EXPECT_EQ(Log(), (std::vector<std::wstring>{message}));
        EXPECT_EQ(Status(), message);
        EXPECT_EQ(hooks.beforeCalls, 0);
        EXPECT_TRUE(events.versions.empty());
        EXPECT_TRUE(BatFilesIn(TempDir).empty());
        EXPECT_TRUE(events.ended && !events.completed);
    }
}

// ---- Job files in use ------------------------------------------------------------

namespace {

// Holds the running script open (no sharing of deletion), as a registry edit
// tool still finishing its call holds its file after a stop.
// A thread timer's own context (it carries none): the file the template
// writes once it runs, and what the timer holds.
std::wstring g_ranMarkerToHold;
HANDLE g_held = nullptr;
int g_releaseAfterMs = -1;  // -1: held until the test lets go
bool g_releasedDuringRun = false;

void CALLBACK Release(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    if (g_held) ::CloseHandle(g_held);
    g_held = nullptr;
    g_releasedDuringRun = true;
}

void CALLBACK HoldScriptOnceItRuns(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (g_held || !base::FileExists(g_ranMarkerToHold)) return;
    auto scripts = BatFilesIn(TempDir);
    if (scripts.empty()) return;
    ::KillTimer(hwnd, id);
    g_held = ::CreateFileW((TempDir + scripts[0]).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (g_releaseAfterMs >= 0) ::SetTimer(nullptr, 0, g_releaseAfterMs, Release);
}

bool Noted(const std::wstring& file) {
    return ::RegGetValueW(HKEY_CURRENT_USER, JobFileLedger::Key(), file.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

}  // namespace

TEST_F(JobFrameTest, AScriptInUseAtItsEndIsWaitedForWhileMessagesAreHandled) {
    g_held = nullptr;
    g_releasedDuringRun = false;
    g_releaseAfterMs = 1500;
    // The script's long step keeps it running until the file is held.
    hooks.command = L"ping -n 3 127.0.0.1 >nul";
    g_ranMarkerToHold = hooks.ranMarker;
    ::SetTimer(nullptr, 0, 20, HoldScriptOnceItRuns);
    Run();
    // The release came through the wait's own message handling.
    EXPECT_TRUE(g_releasedDuringRun);
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(Log().back(), L"Dev 的xe2版本已成功编译！！");
    HKEY key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, JobFileLedger::Key(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD values = 0;
        ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr);
        ::RegCloseKey(key);
        EXPECT_EQ(values, 0u) << "a deleted job file is still noted";
    }
}

TEST_F(JobFrameTest, AScriptStillInUseAfterTheWaitIsDeletedOnceFree) {
    g_held = nullptr;
    g_releaseAfterMs = -1;
    hooks.command = L"ping -n 3 127.0.0.1 >nul";
    g_ranMarkerToHold = hooks.ranMarker;
    ::SetTimer(nullptr, 0, 20, HoldScriptOnceItRuns);
    Run();
    ASSERT_TRUE(g_held) << "the script was never held";
    auto scripts = BatFilesIn(TempDir);
    ASSERT_EQ(scripts.size(), 1u);
    const std::wstring script = TempDir + scripts[0];
    EXPECT_TRUE(Noted(script)) << "left without a note for the next start";
    EXPECT_EQ(Log().back(), L"Dev 的xe2版本已成功编译！！");

    // Free now: the next clean-up of this run deletes it...
    ::CloseHandle(g_held);
    g_held = nullptr;
    engine->ClearJobFiles();
    EXPECT_FALSE(base::FileExists(script));
    EXPECT_FALSE(Noted(script));
}

namespace {

// A version that runs the template and then a script written for it.
PreCheck PrepareTwoScripts(const Hooks& hooks, VersionJob& job) {
    PrepareTest(hooks, job);
    job.steps = {{L"rc_TestJob", {}},
                 {nullptr, L"@echo off\r\necho Error: generated C:\\kt\\Win32\\DCU 100%%\r\necho Position:100\r\n"}};
    return PreCheck::GoOn;
}

Operation TwoScriptOperation(const Hooks& hooks) {
    Operation o = TestOperation(hooks);
    o.prepare = Preparing([&hooks](VersionJob& job) { return PrepareTwoScripts(hooks, job); });
    return o;
}

}  // namespace

TEST_F(JobFrameTest, AVersionRunsItsScriptsInOrderUnderOneHeader) {
    // d7: the version whose rewrites touch the most.
    JobRequest request{SuiteFolder(suite), {ides[0]}, {}};
    engine->Run(Row(TwoScriptOperation(hooks)), request);
    auto log = Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], L"正在编译Dev的d7版本,请稍候...");
    EXPECT_EQ(log[1], L"【编译错误】：Error: version d7 dev " + suite.substr(0, suite.size() - 1));
    // The written script runs as it stands: no rewrite of the version's
    // touches it. As a step of the plan, its lines say whose they are.
    EXPECT_EQ(log[3], L"【编译错误】：[d7] Error: generated C:\\kt\\Win32\\DCU 100%");
    EXPECT_EQ(log[4], L"Dev 的d7版本已成功编译！！");
    EXPECT_TRUE(base::FileExists(hooks.ranMarker));
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    EXPECT_EQ(events.versions, (std::vector<std::wstring>{L"d7"}));
    EXPECT_EQ(events.progressShown, 0);
    EXPECT_TRUE(events.completed);
}

// ---- The plan, with a runner of the test's own ----------------------------------

namespace {

// xe2 (and d7) by the test's template; d12 as three package steps, b and c
// after a, run as programs.
PreCheck PrepareMixed(const Hooks& hooks, VersionJob& job) {
    PrepareTest(hooks, job);
    if (job.ide.version != L"d12") return PreCheck::GoOn;
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        VersionStep step{nullptr, {}, {}, std::wstring(L"kt-compile ") + name, L"Win32", name};
        step.inOrder = false;
        if (name[0] != L'a') step.needs = {0};
        step.exitCodeCounts = true;
        job.steps.push_back(std::move(step));
    }
    return PreCheck::GoOn;
}

Operation MixedOperation(const Hooks& hooks) {
    Operation o = TestOperation(hooks);
    o.prepare = Preparing([&hooks](VersionJob& job) { return PrepareMixed(hooks, job); });
    return o;
}

// The test's template for an operation that maps nothing: its scripts run
// as an install's do.
Operation InstallLikeOperation(const Hooks& hooks) {
    Operation o = TestOperation(hooks);
    o.kind = OperationKind::Install;
    o.templateMapsBuildDrive = false;
    return o;
}

}  // namespace

namespace {

// d7's pre-check decides as the test says; xe2 runs.
Operation OperationWithD7Check(const Hooks& hooks) {
    Operation o = TestRow(hooks);
    o.prepare = Preparing([&hooks](VersionJob& job) { return job.ide.version == L"d7" ? hooks.d7Check : PrepareTest(hooks, job); });
    return o;
}

const std::wstring kWatchedKey = L"Software\\Embarcadero\\BDS\\9.0\\KestruneReadBack";

// A row whose written script says it adds a value but writes nothing: what
// a script that does other than its calls leaves.
Operation OperationThatMissesItsChange(const Hooks& hooks) {
    Operation o = TestRow(hooks);
    o.changesRegistry = true;
    o.prepare = Preparing([](VersionJob& job) {
        job.steps = {{nullptr, L"@echo off\r\necho Position:100\r\n",
                      {{reg::RegistryCall::Add, L"HKEY_CURRENT_USER\\" + kWatchedKey, L"Planned", L"C:\\a"}}}};
        return PreCheck::GoOn;
    });
    o.beforeScripts = [](VersionJob& job) {
        job.backupFile = L"C:\\kt\\xe2-backup.reg";
        return PreCheck::GoOn;
    };
    return o;
}

}  // namespace

class JobFramePlanTest : public JobFrameTest {
protected:
    void SetUp() override {
        JobFrameTest::SetUp();
        auto owned = std::make_unique<FakeStepRunner>();
        runner = owned.get();
        engine = std::make_unique<JobEngine>(events, TempDir, std::move(owned), std::make_unique<FakeTimers>());
        engine->SetPause(0);
        g_engine = engine.get();
    }
    // The running step whose command holds `text`; 0 when none.
    FakeStepRunner::RunId RunningWith(const std::wstring& text) const {
        for (const auto& [id, s] : runner->running)
            if (s.commandLine.find(text) != std::wstring::npos || s.script.find(text) != std::wstring::npos) return id;
        return 0;
    }
    FakeStepRunner* runner = nullptr;
};

TEST_F(JobFramePlanTest, TemplatesRunOneAtATimeBesideThePackagesOfAnotherVersion) {
    ides.push_back({{L"d12", SelfDir()}});
    JobRequest request{SuiteFolder(suite), {ides[0], ides[1], ides[2]}, {.jobs = 4}};
    engine->Start(Row(MixedOperation(hooks)), request);
    // d7's template and d12's first package; xe2's template waits for d7's.
    const auto d7 = RunningWith(L"version d7");
    ASSERT_TRUE(d7);
    EXPECT_TRUE(RunningWith(L"kt-compile a"));
    EXPECT_FALSE(RunningWith(L"version xe2"));
    EXPECT_EQ(runner->running.size(), 2u);
    runner->Finish(RunningWith(L"kt-compile a"));
    EXPECT_TRUE(RunningWith(L"kt-compile b") && RunningWith(L"kt-compile c"));
    runner->Finish(d7, {L"Error: version d7 dev x"});
    const auto xe2 = RunningWith(L"version xe2");
    ASSERT_TRUE(xe2);
    runner->Finish(xe2);
    runner->Finish(RunningWith(L"kt-compile b"));
    runner->Finish(RunningWith(L"kt-compile c"));
    EXPECT_TRUE(events.completed);
    // The template versions' lines as ever, each version's after the other's.
    const auto& log = events.log;
    auto at = [&](const std::wstring& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at(L"正在编译Dev的d7版本,请稍候..."), at(L"【编译错误】：Error: version d7 dev x"));
    EXPECT_LT(at(L"【编译错误】：Error: version d7 dev x"), at(L"Dev 的d7版本已成功编译！！"));
    EXPECT_LT(at(L"Dev 的d7版本已成功编译！！"), at(L"正在编译Dev的xe2版本,请稍候..."));
    EXPECT_LT(at(L"正在编译Dev的xe2版本,请稍候..."), at(L"Dev 的xe2版本已成功编译！！"));
    EXPECT_LT(at(L"Dev 的d12版本已成功编译！！"), (long)log.size());
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
}

TEST_F(JobFramePlanTest, AnErrorThatEndsARunEndsItAsAStopDoes) {
    // d12's step after its packages fails with an error nobody catches
    // while xe2's template compile runs with w: mapped.
    ides.push_back({{L"d12", SelfDir()}});
    Operation row = MixedOperation(hooks);
    row.afterScripts = [](VersionJob& job, reg::RegistryTarget&) -> bool {
        if (job.ide.version == L"d12") throw base::Exception(L"after failed");
        return true;
    };
    JobRequest request{SuiteFolder(suite), {ides[1], ides[2]}, {.jobs = 4}};
    engine->Start(Row(std::move(row)), request);
    ASSERT_TRUE(RunningWith(L"version xe2"));
    runner->Finish(RunningWith(L"kt-compile a"));
    runner->Finish(RunningWith(L"kt-compile b"));
    EXPECT_THROW(runner->Finish(RunningWith(L"kt-compile c")), base::Exception);
    // The running template was stopped and w: is being unmapped: the run
    // ends once that has.
    EXPECT_EQ(runner->unmaps, 1);
    EXPECT_TRUE(runner->running.empty());
    EXPECT_EQ(engine->Running(), nullptr);
    EXPECT_FALSE(events.ended);
    runner->Deliver();
    EXPECT_TRUE(events.stopped && events.ended && !events.completed);
    EXPECT_TRUE(BatFilesIn(TempDir).empty());
    // No stop line of its own: the error report says what happened.
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), L"编译工作已被用户确认终止!!"), 0);
}

TEST_F(JobFramePlanTest, OnlyAStopOfATemplatesCompileUnmapsW) {
    const struct {
        const char* what;
        const Operation* operation;
        bool templateRunning;  // stopped while the template runs, not in its pause
        int unmaps;
    } cases[] = {
        {"a compile's template running", &Row(TestOperation(hooks)), true, 1},
        {"a compile stopped in its pause", &Row(TestOperation(hooks)), false, 0},
        {"an install's template running", &Row(InstallLikeOperation(hooks)), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runner->unmaps = 0;
        events = {};
        engine->SetPause(c.templateRunning ? 0 : 2000);
        JobRequest request{SuiteFolder(suite), {ides[1]}, {}};
        engine->Start(*c.operation, request);
        EXPECT_EQ(runner->running.size(), c.templateRunning ? 1u : 0u);
        engine->StopByUser();
        EXPECT_EQ(runner->unmaps, c.unmaps);
        // A stop that unmaps w: ends once the unmapping has.
        EXPECT_EQ(events.ended, c.unmaps == 0);
        EXPECT_EQ(engine->Running(), nullptr) << "a stopping run is not running";
        runner->Deliver();
        EXPECT_TRUE(events.stopped && events.ended);
        EXPECT_EQ(engine->Running(), nullptr);
        EXPECT_TRUE(BatFilesIn(TempDir).empty());
    }
}

TEST_F(JobFrameTest, AVersionPassedOverIsNamedInTheRunsEndLine) {
    // The template's error lines count for xe2 whenever it runs.
    const struct {
        PreCheck d7;
        const wchar_t* end;  // the status
        std::vector<std::wstring> notDone;
    } cases[] = {
        {PreCheck::Skip, L"编译工作已结束，但以下版本未编译：d7；另有版本编译时出现错误，请查看日志！", {L"d7"}},
        // The versions after it are not done either.
        {PreCheck::EndLoop, L"编译工作已结束，但以下版本未编译：d7、xe2，请查看日志！", {L"d7", L"xe2"}},
        // A version with nothing to do is done.
        {PreCheck::Done, L"编译工作已结束，但有版本编译时出现错误，请查看日志！", {}},
    };
    ticked[0] = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(base::FromWide(c.end, CP_UTF8));
        events = {};
        hooks.d7Check = c.d7;
        Run(Row(OperationWithD7Check(hooks)));
        EXPECT_EQ(Status(), c.end);
        EXPECT_EQ(engine->NotDone(), c.notDone);
        EXPECT_TRUE(events.completed);
    }
}

TEST_F(JobFrameTest, TheReadBackNamesEveryValueThatDiffersAndTheBackup) {
    ASSERT_EQ(reg::LiveRegistry().Write(kWatchedKey, L"Kept", reg::TextValue(L"x")), ERROR_SUCCESS);
    Run(Row(OperationThatMissesItsChange(hooks)));
    reg::LiveRegistry().DeleteTree(kWatchedKey);
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], L"【编译错误】：键HKEY_CURRENT_USER\\" + kWatchedKey +
                                       L"的值\"Planned\"应为REG_SZ \"C:\\a\"，实际不存在，可用备份C:\\kt\\xe2-backup.reg恢复这些键。");
    EXPECT_EQ(log.back(), L"Dev 的xe2版本编译结束，但有1处错误！！");
}
