// The compile operation as a person meets it: a generated suite, fake IDEs
// with their fake compiler, Kestrune started in the suite folder, the
// compile button clicked and the window watched while the script runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/ControlIds.h"
#include "fixtures/lib/Fixtures.h"
#include "tests/ui/driver/Scenario.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace ui;

namespace {

using Lines = std::vector<std::wstring>;

// Blanks and Chinese, as in many users' folders.
const wchar_t kSuite[] = L"C:\\kt\\控件源码\\DevExpress VCL";
const fx::OperationTexts& kCompile = fx::CompileTexts();
const wchar_t* const kIdle = kCompile.idle;
const wchar_t* const kRunning = kCompile.running;
const wchar_t* const kDone = kCompile.done;
const wchar_t kDoneWithErrors[] = L"编译工作已结束，但有版本编译时出现错误，请查看日志！";
const wchar_t* const kUserStop = kCompile.userStop;
const wchar_t* const kErrorStop = kCompile.errorStop;
const wchar_t* const kErrorPrefix = kCompile.errorPrefix;
const wchar_t kDriveBusy[] = L"驱动器 W: 已被占用";
const wchar_t kDriveBusyEnd[] = L"，编译需要用 W: 映射Dev源代码目录。请先释放 W: 后再试！";
// Lines of the log before any operation wrote to it.
constexpr size_t kInitialLogLines = 11;

std::wstring Header(const std::wstring& v) { return fx::HeaderLine(kCompile, v); }
std::wstring Success(const std::wstring& v) { return fx::SuccessLine(kCompile, v); }

// Controls whose enabled state follows the operation state.
const int kStateControls[] = {IDC_VERSION_LIST, IDC_OPTIONS_GROUP,   IDC_STOP_ON_ERROR,
                              IDC_CLEAR_LOG,     IDC_SAVE_LOG,     IDC_DELETE_OUTPUT, IDC_WIN64, IDC_DEBUG_DCU,
                              IDC_SUITE_FOLDER,   IDC_CHOOSE_FOLDER, IDC_CHECK_SOURCES,
                              IDC_COMPILE,   IDC_INSTALL, IDC_UNINSTALL,
                              IDC_LOG};

bool AllEnabled(const App& app) {
    return std::all_of(std::begin(kStateControls), std::end(kStateControls),
                       [&](int id) { return app.Control(id).Enabled(); });
}

void ExpectIdleControls(const App& app, const char* when) {
    for (int id : kStateControls) EXPECT_TRUE(app.Control(id).Enabled()) << when << ": " << app.Control(id).Describe();
    EXPECT_EQ(app.Control(IDC_COMPILE).Text(), kIdle) << when;
}

void ExpectCompilingControls(const App& app) {
    for (int id : kStateControls)
        EXPECT_EQ(app.Control(id).Enabled(), id == IDC_COMPILE || id == IDC_LOG)
            << "while compiling: " << app.Control(id).Describe();
    EXPECT_EQ(app.Control(IDC_COMPILE).Text(), kRunning);
    EXPECT_FALSE(app.Control(IDC_OPTIONS_GROUP).OwnEnabled());
    EXPECT_FALSE(app.Control(IDC_VERSION_LIST).OwnEnabled());
}

bool DriveMapped() { return ::GetFileAttributesW(L"W:\\") != INVALID_FILE_ATTRIBUTES; }

// "subst" of the test prefix, as a person would type it.
void Subst(const std::wstring& arguments) {
    fx::RunResult r = fx::Run(L"cmd /c subst " + arguments, 30000);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0u) << Narrow(r.text);
}

// Job scripts in the temporary folder, which the program shares with us.
Lines JobScripts() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    Lines found;
    WIN32_FIND_DATAW fd;
    base::UniqueFind find(::FindFirstFileW((std::wstring(temp) + L"*.bat").c_str(), &fd));
    if (!find) return found;
    do {
        found.push_back(fd.cFileName);
    } while (::FindNextFileW(find.get(), &fd));
    return found;
}

// The log as these scenarios follow it: without the line each run ends
// with, naming its log file (the Lasting scenarios look at that one).
Lines ShownLog(const App& app) { return fx::WithoutLogFileLines(MemoLines(app.Control(IDC_LOG))); }

// The log below its initial text.
Lines LogTail(const App& app) {
    Lines lines = ShownLog(app);
    if (lines.size() <= kInitialLogLines) return {};
    return Lines(lines.begin() + kInitialLogLines, lines.end());
}

std::wstring StatusLine(const App& app) { return app.Status(IDC_STATUS_BAR).PanelText(0); }

// Everything below <suite>\Library, relative to it and lower-cased: folders
// end in "\".
std::set<std::wstring> LibraryEntries(const std::wstring& suite) {
    std::set<std::wstring> out;
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& rel) {
        WIN32_FIND_DATAW fd;
        base::UniqueFind find(::FindFirstFileW((suite + L"Library\\" + rel + L"*").c_str(), &fd));
        if (!find) return;
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                out.insert(fx::Lower(rel + name + L"\\"));
                walk(rel + name + L"\\");
            } else {
                out.insert(fx::Lower(rel + name));
            }
        } while (::FindNextFileW(find.get(), &fd));
    };
    walk(L"");
    return out;
}

// The output folders a version's compile makes, below Library, written out
// here rather than derived: d7 has one folder for units and package
// symbols, Win32 comes in from BDS number 16 (xe2).
Lines OutputFolders(const std::wstring& v) {
    static const std::map<std::wstring, Lines> folders = {
        {L"d7", {L"D7\\", L"D7\\BPL\\", L"D7\\DCP\\"}},
        {L"xe", {L"RS15\\", L"RS15\\BPL\\", L"RS15\\DCP\\", L"RS15\\DCU\\"}},
        {L"xe2", {L"RS16\\", L"RS16\\Win32\\", L"RS16\\Win32\\BPL\\", L"RS16\\Win32\\DCP\\", L"RS16\\Win32\\DCU\\"}},
        {L"xe5", {L"RS19\\", L"RS19\\Win32\\", L"RS19\\Win32\\BPL\\", L"RS19\\Win32\\DCP\\", L"RS19\\Win32\\DCU\\"}},
    };
    return folders.at(v);
}

// What compiling these versions leaves below Library, and nothing else.
std::set<std::wstring> ExpectedLibrary(const std::wstring& suite, const Lines& versions,
                                       const fx::SuiteOptions& options = {}) {
    std::set<std::wstring> out;
    const std::wstring library = fx::Lower(suite + L"Library\\");
    for (const auto& v : versions) {
        for (const auto& f : OutputFolders(v)) out.insert(fx::Lower(f));
        std::vector<std::wstring> files = fx::ExpectedCompileFiles(suite, v, options);
        // Kestrune's build record and its stat cache, in the version's output root.
        for (const wchar_t* name : {L"\\kestrune-build.record", L"\\kestrune-build.hashes"})
            files.push_back(fx::OutputTreeFor(suite, v).root + name);
        for (const auto& file : files) {
            std::wstring lower = fx::Lower(file);
            EXPECT_EQ(lower.rfind(library, 0), 0u) << Narrow(file);
            out.insert(lower.substr(library.size()));
        }
    }
    return out;
}

std::string Describe(const std::set<std::wstring>& entries) {
    std::string s;
    for (const auto& e : entries) s += "  " + Narrow(e) + "\n";
    return s;
}

// Compares the tree with what is expected, naming what is missing and what
// is extra rather than two long lists.
void ExpectLibrary(const std::wstring& suite, const std::set<std::wstring>& expected) {
    std::set<std::wstring> actual = LibraryEntries(suite), missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "missing below Library:\n" << Describe(missing);
    EXPECT_TRUE(extra.empty()) << "extra below Library:\n" << Describe(extra);
}

// The package files the compile script names for a suffix, one per
// compiler line, in script order, lower-cased as "w:\<folder>\packages\<name>.dpk".
Lines CompilerLines(const std::wstring& suffix) {
    Lines out;
    for (const auto& g : fx::CompileGroups()) {
        std::vector<const wchar_t*> packages = g.packages;
        if (suffix == L"RS19") packages.insert(packages.end(), g.rs19Only.begin(), g.rs19Only.end());
        for (const wchar_t* p : packages)
            out.push_back(fx::Lower(L"w:\\" + std::wstring(g.folder) + L"\\Packages\\" + p + suffix + L".dpk"));
    }
    return out;
}

// The package files the fake compiler was started with, in start order.
Lines CompiledPackages(const fx::FakeIde& ide) {
    Lines out;
    for (const auto& t : fx::ReadCompilerTrace(ide)) {
        std::wstring cl = fx::Lower(t.commandLine);
        size_t from = cl.find(L"\"w:\\"), to = cl.find(L".dpk\"");
        out.push_back(from == std::wstring::npos || to == std::wstring::npos ? cl : cl.substr(from + 1, to + 3 - from));
    }
    return out;
}

// Watches the job progress bar from a thread of its own, as fast as the
// program answers. One run per bar window; the bar lives for one job.
class BarWatch {
public:
    struct Run {
        int item = -1;               // the version list's selection when the bar appeared
        std::vector<int> positions;  // every position seen, in order, repeats dropped
        ULONGLONG shownAt = 0, goneAt = 0;
    };

    explicit BarWatch(const App& app)
        : status_(app.Control(IDC_STATUS_BAR).Handle()), list_(app.Control(IDC_VERSION_LIST)) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~BarWatch() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Run> Runs() const {
        std::lock_guard<std::mutex> g(lock_);
        return runs_;
    }
    // The longest the program took to answer one question meanwhile.
    ULONGLONG SlowestAnswerMs() const { return slowest_; }
    int Current() const {
        std::lock_guard<std::mutex> g(lock_);
        return runs_.empty() || runs_.back().goneAt || runs_.back().positions.empty() ? -1
                                                                                      : runs_.back().positions.back();
    }

private:
    void Loop() {
        HWND current = nullptr;
        while (!stop_) {
            HWND bar = ::FindWindowExW(status_, nullptr, PROGRESS_CLASSW, nullptr);
            if (bar != current) {
                std::lock_guard<std::mutex> g(lock_);
                if (current) runs_.back().goneAt = ::GetTickCount64();
                current = bar;
                if (bar) {
                    runs_.emplace_back();
                    runs_.back().shownAt = ::GetTickCount64();
                    try {
                        runs_.back().item = CheckList{list_}.Selected();
                    } catch (const DriverError&) {
                    }
                }
            }
            if (bar) {
                DWORD_PTR pos = 0;
                ULONGLONG asked = ::GetTickCount64();
                if (::SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 10000, &pos)) {
                    slowest_ = std::max<ULONGLONG>(slowest_, ::GetTickCount64() - asked);
                    std::lock_guard<std::mutex> g(lock_);
                    auto& seen = runs_.back().positions;
                    if (::IsWindow(bar) && (seen.empty() || seen.back() != (int)pos)) seen.push_back((int)pos);
                }
            } else {
                ::Sleep(1);
            }
        }
    }

    HWND status_;
    Window list_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<ULONGLONG> slowest_{0};
    mutable std::mutex lock_;
    std::vector<Run> runs_;
};

std::string Positions(const std::vector<int>& p) {
    std::string s;
    for (int v : p) s += std::to_string(v) + " ";
    return s;
}

// A session: fake IDEs, a suite tree, Kestrune started in it.
struct Session {
    std::wstring statusAtClick;  // the status line when the compile button was last clicked
    std::wstring suite;
    std::map<std::wstring, fx::FakeIde> ides;
    std::unique_ptr<App> app;

    Session(const Lines& versions, const fx::SuiteOptions& options = {}) {
        for (const auto& v : versions) ides.emplace(v, RegisterIde(v));
        suite = fx::MakeSuiteTree(kSuite, options);
        app = StartKestrune(suite);
    }
    Window Button() const { return app->Control(IDC_COMPILE); }
    // Ticks exactly the versions named.
    void Tick(const Lines& versions) const {
        CheckList list = app->List(IDC_VERSION_LIST);
        for (int i = 0; i < list.Count(); ++i) {
            bool want = std::find(versions.begin(), versions.end(), list.Item(i)) != versions.end();
            if (list.Checked(i) != want) {
                ASSERT_TRUE(list.SetChecked(i, want)) << Narrow(list.Item(i));
            }
        }
    }
    void SetOption(int id, bool ticked) const {
        Window box = app->Control(id);
        if (box.Checked() != ticked) {
            ASSERT_TRUE(box.Click());
        }
        ASSERT_TRUE(WaitUntil([&] { return box.Checked() == ticked; })) << box.Describe();
    }
    void ClickCompile() {
        ASSERT_EQ(Button().Text(), kIdle);
        statusAtClick = StatusLine(*app);
        ASSERT_TRUE(Button().Click());
    }
    // Until the operation has returned the window to idle and its last job
    // has cleaned up (the bar goes last; a stop gives the window back first).
    // A click is posted: first it must have been taken (the stop caption, a
    // message box or a new status line), or a window not yet touched would
    // pass for one already done.
    bool WaitIdle(DWORD timeoutMs) const {
        Window status = app->Control(IDC_STATUS_BAR);
        WaitUntil([&] { return Button().Text() == kRunning || !app->Dialogs().empty() || StatusLine(*app) != statusAtClick; },
                  10000, 5);
        return WaitUntil(
                   [&] {
                       return Button().Text() == kIdle && app->Control(IDC_UNINSTALL).Enabled() &&
                              app->Control(IDC_VERSION_LIST).Enabled() && !status.Find(IDC_JOB_PROGRESS);
                   },
                   timeoutMs, 50) &&
               app->Settle();
    }
    size_t Compiles(const std::wstring& v) const { return fx::ReadCompilerTrace(ides.at(v)).size(); }
};

// One full run of the compile script takes this long at most here.
constexpr DWORD kVersionTimeout = 150000;

}  // namespace

// ---- A complete run -------------------------------------------------------------

TEST(Compile, ThreeVersionsInOneRun) {
    const Lines versions = {L"d7", L"xe", L"xe2"};
    Session s(versions);
    App& app = *s.app;
    ASSERT_EQ(app.List(IDC_VERSION_LIST).Items(), versions);
    ASSERT_EQ(app.Control(IDC_SUITE_FOLDER).Text(), s.suite) << "started in the suite folder";
    s.Tick(versions);

    BarWatch watch(app);
    const ULONGLONG started = ::GetTickCount64();
    s.ClickCompile();
    ASSERT_TRUE(WaitUntil([&] { return s.Button().Text() == kRunning; }));

    // While a job runs: the operation state, a refused close, a window that
    // answers, and a bar that is drawn anew as it moves.
    ASSERT_TRUE(WaitUntil([&] { return watch.Current() >= 9; }, 60000)) << "the first job did not get going";
    ExpectCompilingControls(app);
    EXPECT_FALSE(app.Control(IDC_CLEAR_LOG).Click()) << "the options group cannot be used";
    app.Close();
    EXPECT_TRUE(app.Settle(3000)) << "the window does not answer while a job runs";
    EXPECT_TRUE(app.NoDialogFor(300));
    EXPECT_TRUE(app.Running() && app.Main().Visible()) << "closing must be refused while compiling";
    {
        Window bar = app.Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS);
        ASSERT_TRUE(bar);
        Pixels early = CaptureClient(bar);
        const int from = watch.Current();
        ASSERT_TRUE(WaitUntil([&] { return watch.Current() >= from + 15; }, 60000));
        EXPECT_TRUE(app.Settle(3000));
        Pixels later = CaptureClient(bar);
        EXPECT_GT(PixelDifference(early, later), 0.05) << "the bar was not repainted as it moved";
    }

    ASSERT_TRUE(s.WaitIdle(3 * kVersionTimeout)) << "the compile did not end";
    const ULONGLONG took = ::GetTickCount64() - started;
    watch.Stop();

    // One bar per version, each filled to the end, never moving back; the
    // RS19-only marker 18 belongs to none of these versions.
    auto runs = watch.Runs();
    ASSERT_EQ(runs.size(), versions.size());
    // 100 lives only until the job's last process ends: the window's record
    // says it was shown, a sample may have missed it.
    const std::vector<int> highest = app.Status(IDC_STATUS_BAR).JobBarsShown();
    ASSERT_EQ(highest.size(), versions.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(Narrow(versions[i]));
        EXPECT_EQ(runs[i].item, (int)i) << "the version's item is selected while it compiles";
        const auto& p = runs[i].positions;
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(highest[i], 100) << Positions(p);
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << Positions(p);
        EXPECT_EQ(std::count(p.begin(), p.end(), 18), 0) << Positions(p);
        std::printf("[ time     ] %s: one compile job took %.1f s\n", Narrow(versions[i]).c_str(),
                    (runs[i].goneAt - runs[i].shownAt) / 1000.0);
    }
    std::printf("[ time     ] three versions from click to idle: %.1f s; slowest answer while compiling: %llu ms\n",
                took / 1000.0, (unsigned long long)watch.SlowestAnswerMs());

    // Each version's output tree exactly; each compiler line built its package.
    ExpectLibrary(s.suite, ExpectedLibrary(s.suite, versions));
    for (const auto& v : versions) {
        SCOPED_TRACE(Narrow(v));
        EXPECT_EQ(CompiledPackages(s.ides.at(v)), CompilerLines(fx::Version(v).suffix));
    }
    // A few files named outright, beside the fixture's list.
    for (const wchar_t* f : {L"D7\\DCP\\dxCoreD7.dcp", L"D7\\DCP\\dxCore.dcu", L"D7\\DCP\\cxVer.inc",
                             L"D7\\DCP\\dxCore.dfm", L"D7\\BPL\\dxCoreD7.bpl", L"RS15\\DCU\\cxVer.inc",
                             L"RS15\\DCU\\dxBar.res", L"RS15\\DCP\\dxWizardControlRS15.bpi",
                             L"RS16\\Win32\\BPL\\dclcxLibraryRS16.bpl", L"RS16\\Win32\\DCU\\cxLibrary.dfm",
                             L"RS16\\Win32\\DCP\\cxLibrary.dcu"})
        EXPECT_TRUE(FileExists(s.suite + L"Library\\" + f)) << Narrow(f);

    // The log: each version's header and success line, no error line.
    Lines expectedLog;
    for (const auto& v : versions) expectedLog.insert(expectedLog.end(), {Header(v), Success(v)});
    EXPECT_EQ(LogTail(app), expectedLog);
    EXPECT_EQ(StatusLine(app), kDone);

    EXPECT_FALSE(DriveMapped()) << "w: is still mapped";
    EXPECT_TRUE(JobScripts().empty()) << "a job script was left in the temporary folder";
    EXPECT_TRUE(fx::FindProcesses(L"DCC32.exe").empty());
    EXPECT_EQ(app.Focused().Id(), IDC_INSTALL) << app.Focused().Describe();
    ExpectIdleControls(app, "after the compile");

    app.Close();
    auto code = app.WaitExit();
    ASSERT_TRUE(code) << "idle again, the window closes";
    EXPECT_EQ(*code, 0u);
}

// ---- xe5, and deleting the old output first ------------------------------------------

TEST(Compile, Xe5DeletesItsOldTreeAndBuildsItsOwnPackages) {
    Session s({L"xe5"});
    App& app = *s.app;
    const std::wstring root = s.suite + L"Library\\RS19\\Win32";
    // An old tree with stray files and folders, and another version's tree
    // that is not this version's business.
    MakeFolder(root + L"\\DCU\\old\\deeper");
    const std::wstring locked = root + L"\\DCU\\old\\deeper\\stray.dcu";
    WriteBytes(locked, "old");
    WriteBytes(root + L"\\stray.txt", "old");
    MakeFolder(s.suite + L"Library\\RS18\\Win32\\DCU");
    WriteBytes(s.suite + L"Library\\RS18\\Win32\\DCU\\kept.dcu", "kept");
    s.SetOption(IDC_DELETE_OUTPUT, true);

    // A file of the old tree held open without sharing: the deletion fails,
    // the message names the folder, and nothing is compiled.
    {
        base::UniqueFile hold(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold);
        s.ClickCompile();
        auto box = app.WaitMessageBox(30000);
        ASSERT_TRUE(box) << "no message about the failed deletion";
        EXPECT_EQ(box->Caption(), L"信息");
        EXPECT_EQ(box->Text(), L"删除目录" + root + L"失败!！");
        EXPECT_EQ(box->Icon(), BoxIcon::Information) << IconName(box->Icon());
        EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
        ASSERT_TRUE(box->Answer(IDOK));
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(s.WaitIdle(30000));
        EXPECT_EQ(s.Compiles(L"xe5"), 0u);
        EXPECT_TRUE(LogTail(app).empty()) << "no job for the refused version";
        EXPECT_EQ(StatusLine(app), L"删除目录" + root + L"失败!！") << "the refusal, no completion message";
        EXPECT_TRUE(FileExists(locked));
        EXPECT_TRUE(JobScripts().empty());
        ExpectIdleControls(app, "after the failed deletion");
    }

    // Released: the old tree goes before the first package is built.
    BarWatch watch(app);
    s.ClickCompile();
    ASSERT_TRUE(WaitUntil([&] { return s.Compiles(L"xe5") > 0; }, 30000)) << "no compiler ran";
    EXPECT_FALSE(FileExists(locked));
    EXPECT_FALSE(FileExists(root + L"\\stray.txt"));
    ASSERT_TRUE(s.WaitIdle(kVersionTimeout));
    watch.Stop();

    std::set<std::wstring> expected = ExpectedLibrary(s.suite, {L"xe5"});
    expected.insert({L"rs18\\", L"rs18\\win32\\", L"rs18\\win32\\dcu\\", L"rs18\\win32\\dcu\\kept.dcu"});
    ExpectLibrary(s.suite, expected);
    // The two FireDAC packages come after the other ten of their group.
    Lines lines = CompiledPackages(s.ides.at(L"xe5"));
    EXPECT_EQ(lines, CompilerLines(L"RS19"));
    auto at = std::find(lines.begin(), lines.end(),
                        L"w:\\expressdatacontroller\\packages\\dxfiredacservermoders19.dpk");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*std::prev(at), L"w:\\expressdatacontroller\\packages\\dcldxdbxservermoders19.dpk");
    EXPECT_EQ(*std::next(at), L"w:\\expressdatacontroller\\packages\\dcldxfiredacservermoders19.dpk");
    for (const wchar_t* f : {L"BPL\\dxFireDACServerModeRS19.bpl", L"BPL\\dcldxFireDACServerModeRS19.bpl",
                             L"DCP\\dxFireDACServerModeRS19.dcp"})
        EXPECT_TRUE(FileExists(root + L"\\" + f)) << Narrow(f);
    auto runs = watch.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::count(runs[0].positions.begin(), runs[0].positions.end(), 18), 1)
        << "marker 18 follows the FireDAC packages: " << Positions(runs[0].positions);
    EXPECT_EQ(runs[0].positions.back(), 100);
    EXPECT_EQ(LogTail(app), (Lines{Header(L"xe5"), Success(L"xe5")}));
    EXPECT_EQ(StatusLine(app), kDone);
    EXPECT_FALSE(DriveMapped());
}

// ---- Compiler errors ------------------------------------------------------------------

TEST(Compile, MissingPackageIsLoggedAndStopsOnlyWhenAsked) {
    fx::SuiteOptions options;
    options.omit = {L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk"};
    Session s({L"xe2"}, options);
    App& app = *s.app;
    // As the compiler wrote it, the suite folder in place of the w: it maps.
    const std::wstring errorLine = std::wstring(kErrorPrefix) + L"Fatal: F1026 File not found: '" + s.suite +
                                   L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk'";

    // Without the option: the error line in its place, the run goes on.
    s.ClickCompile();
    ASSERT_TRUE(s.WaitIdle(kVersionTimeout));
    EXPECT_EQ(LogTail(app), (Lines{Header(L"xe2"), errorLine, L"Dev 的xe2版本编译结束，但有1处错误！！"}));
    EXPECT_EQ(StatusLine(app), kDoneWithErrors);
    ExpectLibrary(s.suite, ExpectedLibrary(s.suite, {L"xe2"}, options));
    EXPECT_EQ(s.Compiles(L"xe2"), CompilerLines(L"RS16").size());
    // A build with an error is nothing to install: the focus stays on 编译.
    EXPECT_EQ(app.Focused().Id(), IDC_COMPILE) << app.Focused().Describe();

    // With it: the stop message, then the error line, and an end.
    ASSERT_TRUE(app.Control(IDC_CLEAR_LOG).Click());
    ASSERT_TRUE(WaitUntil([&] { return MemoLines(app.Control(IDC_LOG)).empty(); }));
    s.SetOption(IDC_STOP_ON_ERROR, true);
    const size_t before = s.Compiles(L"xe2");
    s.ClickCompile();
    ASSERT_TRUE(WaitUntil([&] { return s.Compiles(L"xe2") > before; }, 30000)) << "no compiler ran";
    ASSERT_TRUE(s.WaitIdle(60000));
    // The tree the first run built comes back as it was.
    EXPECT_EQ(ShownLog(app), (Lines{Header(L"xe2"), kErrorStop, errorLine,
                                    L"Dev的xe2版本没有全部编译成功，编译输出目录" + s.suite +
                                        L"Library\\RS16\\Win32已恢复为这次编译之前的样子。"}));
    // The tree it had begun goes beside the run.
    EXPECT_TRUE(WaitUntil([&] {
        const std::set<std::wstring> entries = LibraryEntries(s.suite);
        return std::none_of(entries.begin(), entries.end(),
                            [](const std::wstring& e) { return e.find(L".kestrune-deleting-") != std::wstring::npos; });
    }));
    ExpectLibrary(s.suite, ExpectedLibrary(s.suite, {L"xe2"}, options));
    EXPECT_EQ(StatusLine(app), kErrorStop);
    EXPECT_TRUE(WaitUntil([] { return !DriveMapped(); })) << "w: is still mapped";
    EXPECT_TRUE(fx::FindProcesses(L"DCC32.exe").empty());
    // Nothing goes on behind the window's back.
    const size_t stoppedAt = s.Compiles(L"xe2");
    ::Sleep(1500);
    EXPECT_EQ(s.Compiles(L"xe2"), stoppedAt) << "a compiler started after the stop";
    EXPECT_LT(stoppedAt - before, CompilerLines(L"RS16").size() / 2) << "the run went on after the error";
    EXPECT_TRUE(JobScripts().empty());
    EXPECT_NE(app.Focused().Id(), IDC_INSTALL) << app.Focused().Describe();
    ExpectIdleControls(app, "after the stop");
}

// ---- An IDE that already has the suite -----------------------------------------------

TEST(Compile, RegisteredSuiteEndsTheOperation) {
    Session s({L"d7", L"xe2"});
    App& app = *s.app;
    s.Tick({L"d7", L"xe2"});
    auto expectRefusal = [&](const std::wstring& v) {
        auto box = app.WaitMessageBox(kVersionTimeout);
        ASSERT_TRUE(box) << "no message for " << Narrow(v);
        EXPECT_EQ(box->Caption(), L"警告");
        EXPECT_EQ(box->Text(), L"系统检测发现Dev的" + v +
                                   L"版本已经安装！！\n如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试。\n"
                                   L"如其他方法安装的，请自行卸载完毕后再试。");
        EXPECT_EQ(box->Icon(), BoxIcon::Information) << IconName(box->Icon());
        EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
        ASSERT_TRUE(box->Answer(IDOK));
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(s.WaitIdle(30000));
    };

    // In the second ticked version: the first is compiled, then the end.
    fx::MarkSuiteInstalled(L"xe2");
    s.ClickCompile();
    expectRefusal(L"xe2");
    EXPECT_EQ(s.Compiles(L"xe2"), 0u);
    ExpectLibrary(s.suite, ExpectedLibrary(s.suite, {L"d7"}));
    EXPECT_EQ(LogTail(app), (Lines{Header(L"d7"), Success(L"d7")}));
    EXPECT_NE(StatusLine(app), kDone);
    ExpectIdleControls(app, "after the refusal");

    // In the first: nothing at all.
    fx::MarkSuiteInstalled(L"d7");
    const size_t d7 = s.Compiles(L"d7");
    const auto tree = LibraryEntries(s.suite);
    s.ClickCompile();
    expectRefusal(L"d7");
    EXPECT_EQ(s.Compiles(L"d7"), d7);
    EXPECT_EQ(s.Compiles(L"xe2"), 0u);
    EXPECT_EQ(LibraryEntries(s.suite), tree);
    EXPECT_EQ(LogTail(app), (Lines{Header(L"d7"), Success(L"d7")}));
    EXPECT_NE(StatusLine(app), kDone);
}

// ---- Stopping -----------------------------------------------------------------------

TEST(Compile, StopClickWhileCompiling) {
    Session s({L"xe2"});
    App& app = *s.app;
    fx::SetCompilerControls(s.ides.at(L"xe2").binDir, {.delayMs = 300});
    BarWatch watch(app);
    s.ClickCompile();
    ASSERT_TRUE(WaitUntil([&] { return watch.Current() >= 6 && !fx::FindProcesses(L"DCC32.exe").empty(); }, 60000))
        << "the job did not get going";
    const std::vector<DWORD> scripts = fx::FindProcesses(L"cmd.exe");
    ASSERT_FALSE(scripts.empty()) << "no script process";
    EXPECT_TRUE(DriveMapped());
    EXPECT_EQ(JobScripts().size(), 1u);
    ExpectCompilingControls(app);

    ASSERT_TRUE(s.Button().Click());
    // The stop gives the window back at once, while the stopped click still
    // waits for the unmapping to finish.
    EXPECT_TRUE(WaitUntil([&] { return AllEnabled(app); }, 2000)) << "the window is not given back";

    ASSERT_TRUE(s.WaitIdle(30000));
    watch.Stop();
    EXPECT_EQ(LogTail(app), (Lines{Header(L"xe2"), kUserStop}));
    EXPECT_EQ(StatusLine(app), kUserStop);
    EXPECT_TRUE(WaitUntil([&] {
        auto now = fx::FindProcesses(L"cmd.exe");
        return std::none_of(scripts.begin(), scripts.end(),
                            [&](DWORD pid) { return std::find(now.begin(), now.end(), pid) != now.end(); });
    })) << "the script still runs";
    EXPECT_TRUE(fx::FindProcesses(L"DCC32.exe").empty());
    const size_t stoppedAt = s.Compiles(L"xe2");
    ::Sleep(1500);
    EXPECT_EQ(s.Compiles(L"xe2"), stoppedAt) << "a compiler started after the stop";
    EXPECT_TRUE(fx::FindProcesses(L"DCC32.exe").empty());
    EXPECT_TRUE(WaitUntil([] { return !DriveMapped(); })) << "w: is still mapped";
    EXPECT_TRUE(JobScripts().empty());
    EXPECT_LT(watch.SlowestAnswerMs(), 3000u) << "the window stopped answering during the job";
    EXPECT_NE(app.Focused().Id(), IDC_INSTALL) << app.Focused().Describe();
    ExpectIdleControls(app, "after the stop");
}

// ---- Drive w: ---------------------------------------------------------------------------

TEST(Compile, BuildDriveInUse) {
    Session s({L"xe2"});
    App& app = *s.app;
    const std::wstring other = MakeFolder(L"C:\\kt\\other drive");
    WriteBytes(other + L"mine.txt", "not the suite");
    // An earlier build, to be deleted before the next compile: a refused
    // compile must leave it.
    const std::wstring oldUnit = s.suite + L"Library\\RS16\\Win32\\DCU\\old.dcu";
    MakeFolder(s.suite + L"Library\\RS16\\Win32\\DCU");
    WriteBytes(oldUnit, "an earlier build");
    const std::set<std::wstring> earlierBuild = LibraryEntries(s.suite);
    s.SetOption(IDC_DELETE_OUTPUT, true);

    // w: shows another folder: refused, nothing built or deleted, the mapping kept.
    Subst(L"w: \"C:\\kt\\other drive\"");
    ASSERT_TRUE(DriveMapped());
    s.ClickCompile();
    ASSERT_TRUE(WaitUntil([&] { return StatusLine(app).rfind(kDriveBusy, 0) == 0; }, 30000))
        << Narrow(StatusLine(app));
    ASSERT_TRUE(s.WaitIdle(30000));
    const std::wstring message = StatusLine(app);
    // Where the system can tell, the message names the folder.
    EXPECT_TRUE(message == std::wstring(kDriveBusy) + kDriveBusyEnd ||
                message == std::wstring(kDriveBusy) + L"（C:\\kt\\other drive）" + kDriveBusyEnd)
        << Narrow(message);
    EXPECT_EQ(LogTail(app), Lines{message});
    EXPECT_EQ(s.Compiles(L"xe2"), 0u);
    EXPECT_EQ(LibraryEntries(s.suite), earlierBuild) << "the earlier build was touched";
    EXPECT_FALSE(FileExists(other + L"Library\\RS16\\Win32\\DCU\\cxVer.inc"));
    EXPECT_TRUE(fx::SameFolder(L"W:\\", other)) << "the mapping must stay";
    ExpectIdleControls(app, "after the refusal");

    // w: left on the suite folder itself by an earlier run: no reason to stop.
    Subst(L"w: /d");
    Subst(L"w: \"" + s.suite.substr(0, s.suite.size() - 1) + L"\"");
    ASSERT_TRUE(fx::SameFolder(L"W:\\", s.suite));
    s.ClickCompile();
    ASSERT_TRUE(s.WaitIdle(kVersionTimeout));
    EXPECT_EQ(LogTail(app), (Lines{message, Header(L"xe2"), Success(L"xe2")}));
    EXPECT_EQ(StatusLine(app), kDone);
    // The earlier build went just before this compile.
    ExpectLibrary(s.suite, ExpectedLibrary(s.suite, {L"xe2"}));
    EXPECT_FALSE(DriveMapped()) << "the script unmaps w: at its end";
}
