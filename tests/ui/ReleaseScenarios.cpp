// The versions built from the suite release's own package files (XE6 to 13)
// and Win64, as a person goes through them: a generated current release,
// fake IDEs with strict fake compilers, the registry of every IDE read
// before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "app/ControlIds.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/RegistryChecks.h"
#include "tests/ui/OperationLog.h"
#include "tests/ui/driver/Scenario.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace ui;

namespace {

using Lines = std::vector<std::wstring>;

// The status bar shows one of these when no version was passed over; a run that skips one ends
// with another text naming it, as the d13 refusal scenario expects.
const wchar_t kCompileDone[] = L"编译工作全部完成谢谢合作！";
const wchar_t kInstallDone[] = L"安装工作全部完成谢谢合作！";
const wchar_t kUnInstallDone[] = L"卸载工作全部完成谢谢合作！";

// `op` is the Chinese verb for compile, install or uninstall, and `v` the version's plain name.
// Header(L"编译", L"d12") gives 正在编译Dev的d12版本,请稍候... and must match the log to the character.
std::wstring Header(const wchar_t* op, const std::wstring& v) { return L"正在" + std::wstring(op) + L"Dev的" + v + L"版本,请稍候..."; }
std::wstring Success(const wchar_t* op, const std::wstring& v) { return L"Dev 的" + v + L"版本已成功" + op + L"！！"; }
// The log lines of versions run through to their end; install and
// uninstall back each version up first.
// An install lists each version's registry changes before it writes anything.
Lines RunLines(const wchar_t* op, const Lines& versions) {
    // For two versions this gives 4 lines for a compile (header and success each), 6 for an
    // uninstall (a backup line more each) and 8 for an install, whose two change lists both stand
    // before the first backup.
    Lines lines;
    // `op` is a pointer, so it is made a string first; a bare == would compare addresses, not the
    // words.
    if (std::wstring(op) == L"安装")
        for (const auto& v : versions) lines.push_back(fx::ChangesLine(v));
    for (const auto& v : versions) {
        if (std::wstring(op) != L"编译") lines.push_back(fx::BackupLine(v));
        lines.push_back(Header(op, v));
        lines.push_back(Success(op, v));
    }
    return lines;
}

// Versions run side by side: the log holds each one's lines in their order,
// the versions' lines mixed as they came.
testing::AssertionResult Merged(const Lines& log, const std::vector<Lines>& each) {
    // next[v] is the index of the line version v has to log next; it moves on only when that very
    // line turns up, which keeps each version's own order strict.
    std::vector<size_t> next(each.size(), 0);
    for (const auto& line : log) {
        bool placed = false;
        // The first version waiting for this line takes it and nothing is tried again later. That
        // suffices because header and success lines carry the version's name, so two different
        // versions do not wait for the same one.
        for (size_t v = 0; v < each.size() && !placed; ++v)
            if (next[v] < each[v].size() && each[v][next[v]] == line) {
                ++next[v];
                placed = true;
            }
        if (!placed) return testing::AssertionFailure() << "out of place: " << Narrow(line);
    }
    // Every logged line has found its place by now; what is left over in a version's list was
    // never logged.
    for (size_t v = 0; v < each.size(); ++v)
        if (next[v] < each[v].size()) return testing::AssertionFailure() << "missing: " << Narrow(each[v][next[v]]);
    return testing::AssertionSuccess();
}
// Each version gets a RunLines list of its own, so one version's backup may come before another's
// change list. Calling RunLines once with all versions would demand a fixed order between them.
testing::AssertionResult RanSideBySide(const Lines& log, const wchar_t* op, const Lines& versions) {
    std::vector<Lines> each;
    for (const auto& v : versions) each.push_back(RunLines(op, {v}));
    return Merged(log, each);
}

// Makes the ticks exactly `versions`: others are unticked too. Names are compared with the whole
// list text, and one that is not in the list goes unnoticed. A failed ASSERT leaves just this
// function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void Tick(const App& app, const Lines& versions) {
    CheckList list = app.List(IDC_VERSION_LIST);
    const Lines items = list.Items();
    for (int i = 0; i < (int)items.size(); ++i) {
        bool want = std::find(versions.begin(), versions.end(), items[i]) != versions.end();
        if (list.Checked(i) != want) {
            ASSERT_TRUE(list.SetChecked(i, want)) << Narrow(items[i]);
        }
    }
}

// The click is posted, so the box is polled until it reads checked; an operation started earlier
// could still run without Win64.
void TickWin64(const App& app) {
    Window box = app.Control(IDC_WIN64);
    ASSERT_TRUE(box.Click());
    ASSERT_TRUE(WaitUntil([&] { return box.Checked(); })) << box.Describe();
}

// Idle again with no job's progress bar left; a message box meanwhile fails
// the wait and is named.
testing::AssertionResult WaitIdle(const App& app, DWORD timeoutMs) {
    // Filled by the poll when a dialog is open. The poll then returns true to end the wait at
    // once, so `box` has to be looked at before `idle`, which would be true in both cases.
    std::string box;
    bool idle = WaitUntil(
        [&] {
            for (const Window& d : app.Dialogs()) {
                box = MessageBoxWindow(d).Describe();
                return true;
            }
            // Both caption and enabled state count: a button showing its stop caption during a run
            // can be enabled and still means busy.
            for (auto [id, caption] : {std::pair{IDC_COMPILE, L"编译"}, {IDC_INSTALL, L"安装"}, {IDC_UNINSTALL, L"卸载"}}) {
                Window b = app.Control(id);
                if (b.Text() != caption || !b.Enabled()) return false;
            }
            // The buttons may be back while a job's progress bar is still in the status bar; the
            // run counts as over when the bar is gone too.
            return !app.Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS);
        },
        timeoutMs, 50);
    if (!box.empty()) return testing::AssertionFailure() << "a message box came: " << box;
    if (!idle) return testing::AssertionFailure() << "the operation did not end in " << timeoutMs << " ms";
    app.Settle();
    return testing::AssertionSuccess();
}

// Clicks the operation's button (and confirms an uninstall) and waits for its end.
testing::AssertionResult RunOperation(const App& app, int button, DWORD timeoutMs = 200000) {
    Window clicked = app.Control(button);
    const std::wstring idleCaption = clicked.Text(), statusAtClick = StatusText(app);
    if (!clicked.Click()) return testing::AssertionFailure() << "the button cannot be clicked";
    // The click is posted, and the run may wait for an old job file before
    // it shows itself: until the click shows (the stop caption, a box, a new
    // status), a window not yet touched would pass for one already done.
    WaitUntil([&] { return clicked.Text() != idleCaption || !app.Dialogs().empty() || StatusText(app) != statusAtClick; },
              10000, 5);
    if (button == IDC_UNINSTALL) {
        auto box = app.WaitMessageBox();
        if (!box || !box->Answer(IDOK) || !box->WaitClosed())
            return testing::AssertionFailure() << "no uninstall confirmation to answer";
    }
    if (button == IDC_INSTALL) {
        if (auto asked = AnswerInstallQuestion(app); !asked) return asked;
    }
    return WaitIdle(app, timeoutMs);
}

// ---- The registry -----------------------------------------------------------------

std::wstring BaseKey(const std::wstring& v) { return fx::Version(v).baseKey; }
// `platform` is the subkey's name, Win32 or Win64; each platform keeps its own Search, Browsing
// and Debug DCU paths.
std::wstring LibraryKey(const std::wstring& v, const wchar_t* platform) { return BaseKey(v) + L"\\Library\\" + platform; }

// A value that cannot be read comes back as <missing>, which keeps it apart from one that exists
// and is empty.
std::wstring Value(const std::wstring& key, const std::wstring& name) {
    std::wstring value;
    return fx::ReadRegString(fx::Hive::CurrentUser, key, name, value) ? value : L"<missing>";
}

void PutString(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    ASSERT_TRUE(fx::PutRegText(key, name, value)) << Narrow(key);
}

// A version's keys as an export shows them, and their comparison.
using RegExport = fx::RegistryExport;
RegExport Export(const std::wstring& v) { return fx::ExportVersion(v); }
using fx::Unchanged;

// The user's own entries in every list the install extends, Win32 and
// Win64, each led by an item equal to one the install adds.
void PutUserSettings(const std::wstring& v, const std::wstring& suite) {
    const std::wstring lib = suite + L"Library\\" + fx::Version(v).suffix;
    fx::PutUserPackage(v, L"C:\\kt\\mine\\MyComponents.bpl");
    PutString(BaseKey(v) + L"\\Environment Variables", L"Path", lib + L"\\Win32\\BPL;C:\\kt\\tools");
    for (const wchar_t* platform : {L"Win32", L"Win64"}) {
        const std::wstring own = lib + L"\\" + platform;
        PutString(LibraryKey(v, platform), L"Search Path", own + L"\\DCP;$(BDS)\\lib\\" + platform);
        PutString(LibraryKey(v, platform), L"Browsing Path", L"$(OrnDev)\\ExpressBars\\Sources\\;$(BDS)\\source\\rtl");
        PutString(LibraryKey(v, platform), L"Debug DCU Path", L"$(BDS)\\lib\\debug");
    }
}

// Splits at semicolons and keeps empty items, so a stray separator shows up in a comparison: "a;b"
// gives a and b, "a;" gives a and an empty item, and an empty string gives one empty item.
Lines Items(const std::wstring& list) {
    Lines items;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// ---- The release -------------------------------------------------------------------

// The first folders of the current release (its base packages), the rest
// left out: a release that lacks components, small enough to compile for
// two versions and two platforms in one scenario.
const wchar_t* const kSmallReleaseFolders[] = {L"ExpressCore Library", L"ExpressGDI+ Library", L"XP Theme Manager",
                                               L"ExpressCommon Library", L"ExpressLibrary", L"ExpressDataController"};

// `omit` is worked out as the component folders that are not in kSmallReleaseFolders, so a folder
// added to the fixture's table is left out until it is named there. The names are compared as
// strings, since the two tables hold separate pointers.
fx::SuiteOptions SmallRelease(std::vector<std::wstring> currentSuffixes, std::vector<std::wstring> oldSuffixes = {}) {
    fx::SuiteOptions o;
    o.suffixes = std::move(oldSuffixes);
    o.currentSuffixes = std::move(currentSuffixes);
    for (const wchar_t* folder : fx::ComponentFolders())
        if (std::find_if(std::begin(kSmallReleaseFolders), std::end(kSmallReleaseFolders),
                         [&](const wchar_t* f) { return std::wstring(f) == folder; }) == std::end(kSmallReleaseFolders))
            o.omit.push_back(folder);
    return o;
}

std::set<std::wstring> Lower(const std::vector<std::wstring>& paths) {
    std::set<std::wstring> out;
    for (const auto& p : paths) out.insert(base::LowerAscii(p));
    return out;
}
void FilesBelowInto(const std::wstring& folder, std::set<std::wstring>& out) {
    WIN32_FIND_DATAW d;
    base::UniqueFind find(::FindFirstFileW((folder + L"*").c_str(), &d));
    if (!find) return;
    do {
        const std::wstring name = d.cFileName;
        if (name == L"." || name == L"..") continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FilesBelowInto(folder + name + L"\\", out);
        else
            out.insert(base::LowerAscii(folder + name));
    } while (::FindNextFileW(find.get(), &d));
}
std::set<std::wstring> FilesBelow(const std::wstring& folder) {
    std::set<std::wstring> out;
    FilesBelowInto(folder, out);
    return out;
}

}  // namespace

// ---- Compile, install and uninstall with Win64 ---------------------------------------

TEST(Release, D12AndD103WithWin64CompiledInstalledAndGivenBack) {
    // In the order of the window's list, which is compared with this vector as it stands.
    const Lines versions = {L"d10.3", L"d12"};
    const fx::SuiteOptions options = SmallRelease({L"RS26", L"RS29"});
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    std::map<std::wstring, fx::FakeIde> ides;
    std::map<std::wstring, RegExport> before;
    // Register, add the user's entries, then export: the export is what the uninstall has to bring
    // back, so it must come last and before the program starts.
    for (const auto& v : versions) {
        ides[v] = RegisterIde(v);
        PutUserSettings(v, suite);
        before[v] = Export(v);
    }
    auto app = StartKestrune(suite);
    ASSERT_EQ(app->List(IDC_VERSION_LIST).Items(), versions);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    ASSERT_NO_FATAL_FAILURE(TickWin64(*app));

    // Taken anew before each operation, so that LogSince returns the lines of that run alone.
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE));
    EXPECT_EQ(StatusText(*app), kCompileDone);
    EXPECT_TRUE(RanSideBySide(LogSince(*app, logStart), L"编译", versions));
    for (const auto& v : versions) {
        SCOPED_TRACE(Narrow(v));
        const std::wstring suffix = fx::Version(v).suffix;
        // The last argument is true here, with Win64 ticked, and false in the scenario that leaves
        // Win64 off.
        std::set<std::wstring> want = Lower(fx::ExpectedGeneratedFiles(suite, suffix, options, true, true));
        // Equal sets, so a file too many fails as surely as a missing one.
        EXPECT_EQ(FilesBelow(suite + L"Library\\" + suffix + L"\\"), want);
        EXPECT_FALSE(fx::ReadCompilerTrace(ides[v]).empty());
        EXPECT_FALSE(fx::ReadCompiler64Trace(ides[v]).empty());
    }

    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    EXPECT_EQ(StatusText(*app), kInstallDone);
    EXPECT_TRUE(RanSideBySide(LogSince(*app, logStart), L"安装", versions));
    for (const auto& v : versions) {
        SCOPED_TRACE(Narrow(v));
        const std::wstring lib = suite + L"Library\\" + fx::Version(v).suffix;
        for (const wchar_t* platform : {L"Win32", L"Win64"}) {
            const std::wstring own = lib + L"\\" + platform;
            const Lines search = Items(Value(LibraryKey(v, platform), L"Search Path"));
            // The user's two items keep their place in front and BPL, DCP and DCU follow; DCP is
            // there twice because the install does not count the user's equal item as its own.
            EXPECT_EQ(search, (Lines{own + L"\\DCP", L"$(BDS)\\lib\\" + std::wstring(platform), own + L"\\BPL",
                                     own + L"\\DCP", own + L"\\DCU"}));
            const Lines browsing = Items(Value(LibraryKey(v, platform), L"Browsing Path"));
            // The user's two items and the 28 the install adds for this small release, the same
            // number on both platforms.
            EXPECT_EQ(browsing.size(), 2u + 28u);
        }
        // Design-time packages are registered once, from the Win32 tree.
        for (const auto& [name, description] : fx::ReadRegStrings(fx::Hive::CurrentUser, BaseKey(v) + L"\\Known Packages"))
            EXPECT_TRUE(name == L"C:\\kt\\mine\\MyComponents.bpl" || name.starts_with(lib + L"\\Win32\\BPL\\"))
                << Narrow(name);
        // The same folder stands at both ends: the first is the user's, the last the install's.
        // The Win64 BPL folder is not added here although Win64 is ticked.
        EXPECT_EQ(Value(BaseKey(v) + L"\\Environment Variables", L"Path"),
                  lib + L"\\Win32\\BPL;C:\\kt\\tools;" + lib + L"\\Win32\\BPL");
    }

    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_UNINSTALL));
    EXPECT_EQ(StatusText(*app), kUnInstallDone);
    EXPECT_TRUE(RanSideBySide(LogSince(*app, logStart), L"卸载", versions));
    // Holds for the whole export, so both the added items and the duplicates of the user's own
    // must have been dealt with correctly.
    for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << Narrow(v);
}

// The window while two versions and two platforms build side by side: one
// count of every step of the run beside what it is at, never hidden by the
// bar; at the end a line per version and one for the run with the time
// taken; the log file holds what the compilers said, the window does not.
TEST(Release, TheWindowCountsTheWholeRunAndSumsItUp) {
    const Lines versions = {L"d10.3", L"d12"};
    const fx::SuiteOptions options = SmallRelease({L"RS26", L"RS29"});
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    for (const auto& v : versions) RegisterIde(v);
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    ASSERT_NO_FATAL_FAILURE(TickWin64(*app));

    StatusBar status = app->Status(IDC_STATUS_BAR);
    Window compile = app->Control(IDC_COMPILE);
    ASSERT_TRUE(compile.Click());
    // Every status text the run shows, and where the bar is meanwhile.
    std::set<std::wstring> shown;
    bool barClear = true;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!app->Dialogs().empty()) return true;
            // Read twice: a text read while it is set may come cut short.
            const std::wstring text = StatusText(*app);
            if (text == StatusText(*app)) shown.insert(text);
            if (Window bar = status.bar.Find(IDC_JOB_PROGRESS)) {
                RECT text = status.PanelRect(0), b = bar.Rect(), both;
                if (::IntersectRect(&both, &text, &b)) barClear = false;
            }
            return compile.Text() == L"编译" && compile.Enabled() && !status.bar.Find(IDC_JOB_PROGRESS);
        },
        200000, 10));
    ASSERT_TRUE(app->Dialogs().empty());
    EXPECT_TRUE(barClear) << "the bar lay over the status text";
    EXPECT_EQ(StatusText(*app), kCompileDone);
    EXPECT_EQ(status.PanelCount(), 2) << "the bar's panel goes with the run";

    // "[n/m] d12 32位": one m for the whole run, n up to it, each version
    // and platform named; read from the window's own record of what its
    // count showed, not from looks that a loaded machine delays. What the
    // looks caught must fit it too.
    const std::wregex counted(LR"(^\[(\d+)/(\d+)\] (.+)$)");
    const int planned = status.CountTotalShown();
    EXPECT_EQ(status.CountTotalsShown(), 1) << "one count of the whole run";
    EXPECT_GT(planned, 4 * 2) << "two versions, two platforms, each its copies and packages";
    for (const auto& text : shown) {
        std::wsmatch m;
        if (!std::regex_match(text, m, counted)) continue;
        EXPECT_EQ(std::stoi(m[2].str()), planned) << Narrow(text);
        EXPECT_LE(std::stoi(m[1].str()), planned) << Narrow(text);
    }
    for (const wchar_t* where : {L"d10.3 32位", L"d10.3 64位", L"d12 32位", L"d12 64位"})
        EXPECT_TRUE(status.CountNamed(where)) << Narrow(where);
    // Every step's end was counted in the text.
    EXPECT_EQ(status.HighestCountShown(), planned);

    // The summary: each version, then the run.
    const Lines all = MemoLines(app->Control(IDC_LOG));
    const Lines summary = fx::SummaryLines(all);
    ASSERT_EQ(summary.size(), 3u);
    const std::wregex versionLine(LR"(^(\S+) 编译：成功 (\d+) 步，失败 0 步，未编译 0 步，用时 \S+。$)");
    int built = 0;
    for (size_t i = 0; i < 2; ++i) {
        std::wsmatch m;
        ASSERT_TRUE(std::regex_match(summary[i], m, versionLine)) << Narrow(summary[i]);
        built += std::stoi(m[2].str());
    }
    EXPECT_EQ(built, planned) << "every step of the run is in a version's count";
    EXPECT_TRUE(std::regex_match(summary[2], std::wregex(L"^合计 2 个版本：成功 " + std::to_wstring(planned) +
                                                         L" 步，失败 0 步，未编译 0 步，用时 \\S+。$")))
        << Narrow(summary[2]);
    // It ends the run's lines: only the line naming the file comes after.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], summary[2]);
    const std::wstring fileLine = all.back(), prefix = L"本次输出信息已保存到：";
    ASSERT_TRUE(fileLine.starts_with(prefix)) << Narrow(fileLine);

    // The file: the window's lines and, among them, the compilers' own.
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(fileLine.substr(prefix.size()), bytes));
    const std::wstring file = base::ToWide(bytes, CP_UTF8);
    EXPECT_NE(file.find(L"\r\nEmbarcadero Delphi for Win32 compiler version 36.0\r\n"), std::wstring::npos);
    EXPECT_NE(file.find(L"\r\nEmbarcadero Delphi for Win64 compiler version 36.0\r\n"), std::wstring::npos)
        << "the 64-bit compiler's lines too";
    EXPECT_NE(file.find(summary[2] + L"\r\n"), std::wstring::npos);
    for (const auto& line : all)
        EXPECT_FALSE(line.starts_with(L"Embarcadero")) << "the window shows only what the log keeps";
}

TEST(Release, Xe2FromItsTemplateAndD12GeneratedInOneRun) {
    fx::SuiteOptions options;
    options.suffixes = {L"RS16"};
    options.currentSuffixes = {L"RS29"};
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    const fx::FakeIde xe2 = RegisterIde(L"xe2"), d12 = RegisterIde(L"d12");
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"xe2", L"d12"}));

    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE, 230000));
    EXPECT_EQ(StatusText(*app), kCompileDone);
    // No error line: every package of both found what it requires.
    EXPECT_TRUE(RanSideBySide(LogSince(*app, logStart), L"编译", {L"xe2", L"d12"}));
    EXPECT_EQ(FilesBelow(suite + L"Library\\RS29\\"), Lower(fx::ExpectedGeneratedFiles(suite, L"RS29", options, true, false)));
    EXPECT_FALSE(base::DirectoryExists(suite + L"Library\\RS29\\Win64"));
    EXPECT_EQ(fx::ReadCompilerTrace(d12).size(), fx::CurrentPackages().size());
    // The template's compile: its own packages and its drive mapping.
    EXPECT_FALSE(fx::ReadCompilerTrace(xe2).empty());
    EXPECT_TRUE(base::DirectoryExists(suite + L"Library\\RS16\\Win32\\BPL"));
    EXPECT_TRUE(fx::ReadCompiler64Trace(xe2).empty());

    // Again with nothing changed: no compiler, and the status says why.
    fx::ClearTraces(xe2);
    fx::ClearTraces(d12);
    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE, 230000));
    EXPECT_TRUE(fx::ReadCompilerTrace(xe2).empty());
    EXPECT_TRUE(fx::ReadCompilerTrace(d12).empty());
    const std::wstring n = std::to_wstring(fx::CurrentPackages().size());
    const std::wstring d12Line = L"d12 32位：" + n + L"个包中" + n + L"个无需重新编译", xe2Line = L"xe2 32位：全部包无需重新编译";
    const std::wstring status = StatusText(*app);
    EXPECT_EQ(status.rfind(std::wstring(kCompileDone) + L"（", 0), 0u) << Narrow(status);
    EXPECT_NE(status.find(d12Line), std::wstring::npos) << Narrow(status);
    EXPECT_NE(status.find(xe2Line), std::wstring::npos) << Narrow(status);
    const std::vector<std::wstring> log = LogSince(*app, logStart);
    EXPECT_NE(std::find(log.begin(), log.end(), d12Line), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), xe2Line), log.end());
}

// ---- Refusals ----------------------------------------------------------------------------

TEST(Release, D13WithA64BitIdeAndCppBuilderFromTheWindow) {
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", SmallRelease({L"RS37"}));
    fx::FakeIde d13 = fx::RegisterFakeIde(L"d13", {.ide64 = true, .cppBuilder = true});
    PutUserSettings(L"d13", suite);
    const RegExport before = Export(L"d13");
    auto app = StartKestrune(suite);
    ASSERT_EQ(app->List(IDC_VERSION_LIST).Items(), Lines{L"d13 (64位IDE)"});
    ASSERT_TRUE(app->List(IDC_VERSION_LIST).Checked(0));
    ASSERT_NO_FATAL_FAILURE(TickWin64(*app));
    for (int id : {IDC_CPP_BUILDER, IDC_DEBUG_DCU}) {
        Window box = app->Control(id);
        ASSERT_TRUE(box.Click());
        ASSERT_TRUE(WaitUntil([&] { return box.Checked(); })) << box.Describe();
    }

    // The version goes by its name; its 64-bit IDE gets its design-time packages.
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE));
    EXPECT_EQ(LogSince(*app, logStart), RunLines(L"编译", {L"d13"}));
    const std::wstring lib = suite + L"Library\\RS37\\";
    EXPECT_TRUE(base::FileExists(lib + L"Win64\\BPL\\dcldxCoreRS37.bpl"));
    EXPECT_TRUE(base::FileExists(lib + L"Win64\\HPP\\dxCore.hpp"));
    EXPECT_TRUE(base::FileExists(lib + L"Win32\\DebugDCU\\dxCore.dcu"));

    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    EXPECT_EQ(LogSince(*app, logStart), RunLines(L"安装", {L"d13"}));
    EXPECT_FALSE(fx::ReadRegStrings(fx::Hive::CurrentUser, BaseKey(L"d13") + L"\\Known Packages x64").empty());
    EXPECT_EQ(Items(Value(LibraryKey(L"d13", L"Win32"), L"Debug DCU Path")),
              (Lines{L"$(BDS)\\lib\\debug", lib + L"Win32\\DebugDCU"}));
    EXPECT_EQ(Value(BaseKey(L"d13") + L"\\C++\\Paths\\Win64", L"IncludePath"), lib + L"Win64\\HPP");

    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_UNINSTALL));
    EXPECT_EQ(LogSince(*app, logStart), RunLines(L"卸载", {L"d13"}));
    EXPECT_TRUE(Unchanged(before, Export(L"d13")));
    EXPECT_TRUE(fx::ListFiles(L"C:\\users\\Public\\Documents\\Embarcadero\\Studio\\37.0\\Bpl\\Win64\\").empty());
}

TEST(Release, AReleaseWithoutD13PackagesRefusesD13Alone) {
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", SmallRelease({L"RS29"}));
    RegisterIde(L"d12");
    const fx::FakeIde d13 = RegisterIde(L"d13");
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d12", L"d13"}));
    const RegExport before = Export(L"d13");

    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE));
    const std::wstring refusal =
        L"Dev源代码目录中没有d13版本的包文件（*RS37.dpk），此Dev版本不支持Delphi d13，已跳过此版本！";
    // Every version's pre-check comes before anything runs.
    EXPECT_EQ(LogSince(*app, logStart), (Lines{refusal, Header(L"编译", L"d12"), Success(L"编译", L"d12")}));
    EXPECT_EQ(StatusText(*app), L"编译工作已结束，但以下版本未编译：d13，请查看日志！");
    EXPECT_TRUE(fx::ReadCompilerTrace(d13).empty());
    EXPECT_FALSE(base::DirectoryExists(suite + L"Library\\RS37"));

    // The install too, and the IDE's settings stay as they were.
    logStart = Log(*app).size();
    MakeFolder(suite + L"Library\\RS37\\Win32");
    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    EXPECT_EQ(LogSince(*app, logStart),
              (Lines{fx::ChangesLine(L"d12"), refusal, fx::BackupLine(L"d12"), Header(L"安装", L"d12"), Success(L"安装", L"d12")}));
    EXPECT_TRUE(Unchanged(before, Export(L"d13")));
}

TEST(Release, AMissingRequiredPackageIsNamedBeforeAnyCompilerRuns) {
    // cxLibrary requires dxGDIPlus, whose folder this release lacks.
    fx::SuiteOptions options = SmallRelease({L"RS29"});
    options.omit.push_back(L"ExpressGDI+ Library");
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    const fx::FakeIde d12 = RegisterIde(L"d12");
    auto app = StartKestrune(suite);

    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE));
    const Lines log = LogSince(*app, logStart);
    ASSERT_EQ(log.size(), 2u) << Narrow(log.empty() ? L"" : log[0]);
    EXPECT_EQ(log[0], L"包cxLibraryRS29需要的包dxGDIPlusRS29在Dev源代码目录中不存在！！");
    EXPECT_EQ(log[1], L"Dev源代码目录中d12版本的包有以上错误，此版本未做任何处理，已跳过！");
    EXPECT_TRUE(fx::ReadCompilerTrace(d12).empty());
    EXPECT_TRUE(fx::ReadCompiler64Trace(d12).empty());
    EXPECT_FALSE(base::DirectoryExists(suite + L"Library"));
}

TEST(Release, ThePathValueLimitStopsThatVersionsInstall) {
    const fx::SuiteOptions options = SmallRelease({L"RS26", L"RS29"});
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    RegisterIde(L"d10.3");
    RegisterIde(L"d12");
    // Both compiled: every package file and folder an install registers.
    for (const wchar_t* v : {L"d10.3", L"d12"}) fx::MakeCompiledOutput(suite, v);
    // d12's Search Path ends a few characters short of the limit.
    const std::wstring longItem(31950, L'x');
    // Set before the export below, so that the long value belongs to the state that must survive.
    PutString(LibraryKey(L"d12", L"Win32"), L"Search Path", longItem);
    const RegExport before = Export(L"d12");
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d10.3", L"d12"}));

    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    const size_t added = 3 * (suite.size() + std::wstring(L"Library\\RS29\\Win32\\BPL").size()) + 3;
    const std::wstring message = L"Dev的d12版本安装后，Software\\Embarcadero\\BDS\\23.0\\Library\\Win32中的\"Search Path\"将有" +
                                 std::to_wstring(longItem.size() + added) + L"个字符，超出了32000个字符的限制，此版本未安装！！";
    // The d12 message stands between d10.3's change list and its backup: the length is worked out
    // in the checks, before either version is written.
    EXPECT_EQ(LogSince(*app, logStart), (Lines{fx::ChangesLine(L"d10.3"), message, fx::BackupLine(L"d10.3"), Header(L"安装", L"d10.3"),
                                               Success(L"安装", L"d10.3")}));
    EXPECT_TRUE(Unchanged(before, Export(L"d12")));
    // The other version's install went through; Value would give <missing> had nothing been
    // written.
    EXPECT_NE(Value(LibraryKey(L"d10.3", L"Win32"), L"Search Path"), L"<missing>");
}

// ---- The version list ------------------------------------------------------------------

TEST(Release, NewVersionsListedInTableOrderAndOneWithoutACompilerPassedOver) {
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", SmallRelease({L"RS28", L"RS29"}));
    const fx::FakeIde d12 = RegisterIde(L"d12");
    fx::FakeIdeOptions noCompiler;
    noCompiler.withCompiler = false;
    const fx::FakeIde d11 = fx::RegisterFakeIde(L"d11", noCompiler);
    RegisterIde(L"xe2");
    fx::FakeIdeOptions machine;
    machine.hive = fx::Hive::LocalMachine;
    fx::RegisterFakeIde(L"d13", machine);
    RegisterIde(L"xe8");
    const RegExport before = Export(L"d11");

    auto app = StartKestrune(suite);
    EXPECT_EQ(app->List(IDC_VERSION_LIST).Items(), (Lines{L"xe2", L"xe8", L"d11", L"d12", L"d13"}));
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d11", L"d12"}));
    const std::wstring refusal = L"Delphi d11的bin目录中没有命令行编译器DCC32.exe（社区版等版本不带命令行编译器），"
                                 L"此版本无法编译或安装，已跳过！";
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE));
    EXPECT_EQ(LogSince(*app, logStart), (Lines{refusal, Header(L"编译", L"d12"), Success(L"编译", L"d12")}));
    EXPECT_FALSE(base::DirectoryExists(suite + L"Library\\RS28"));

    MakeFolder(suite + L"Library\\RS28\\Win32\\BPL");
    logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    EXPECT_EQ(LogSince(*app, logStart),
              (Lines{refusal, fx::ChangesLine(L"d12"), fx::BackupLine(L"d12"), Header(L"安装", L"d12"), Success(L"安装", L"d12")}));
    EXPECT_TRUE(Unchanged(before, Export(L"d11")));

    // A double-click on a new version starts its IDE.
    CheckList list = app->List(IDC_VERSION_LIST);
    ASSERT_TRUE(list.DoubleClickItem(3));
    EXPECT_TRUE(WaitUntil([&] { return !fx::ReadIdeTrace(d12).empty(); }, 20000));
}

TEST(Release, Xe2Win64BesideItsTemplateInstalledAndGivenBack) {
    fx::SuiteOptions options;
    options.suffixes = {L"RS16"};
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite", options);
    const fx::FakeIde xe2 = RegisterIde(L"xe2");
    PutUserSettings(L"xe2", suite);
    const RegExport before = Export(L"xe2");
    auto app = StartKestrune(suite);  // the one IDE is ticked
    ASSERT_NO_FATAL_FAILURE(TickWin64(*app));

    size_t logStart = Log(*app).size();
    ASSERT_TRUE(RunOperation(*app, IDC_COMPILE, 230000));
    EXPECT_EQ(LogSince(*app, logStart), RunLines(L"编译", {L"xe2"}));
    // The template's Win32 build, then the runtime packages with dcc64.
    EXPECT_TRUE(base::DirectoryExists(suite + L"Library\\RS16\\Win32\\BPL"));
    const auto built64 = fx::ReadCompiler64Trace(xe2);
    EXPECT_FALSE(built64.empty());
    for (const auto& entry : built64) EXPECT_EQ(entry.commandLine.find(L"\\dcl"), std::wstring::npos) << Narrow(entry.commandLine);
    EXPECT_TRUE(base::DirectoryExists(suite + L"Library\\RS16\\Win64\\BPL"));

    ASSERT_TRUE(RunOperation(*app, IDC_INSTALL));
    const std::wstring own = suite + L"Library\\RS16\\Win64";
    EXPECT_EQ(Items(Value(LibraryKey(L"xe2", L"Win64"), L"Search Path")),
              (Lines{own + L"\\DCP", L"$(BDS)\\lib\\Win64", own + L"\\BPL", own + L"\\DCP", own + L"\\DCU"}));
    ASSERT_TRUE(RunOperation(*app, IDC_UNINSTALL));
    EXPECT_TRUE(Unchanged(before, Export(L"xe2")));
}
