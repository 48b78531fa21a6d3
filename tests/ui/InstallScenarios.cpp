// Install and uninstall as a person goes through them: a generated suite,
// fake IDEs, Kestrune started in the suite folder, and the registry of every
// IDE read before, during and after.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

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

const wchar_t kFound[] = L"系统检测发现Dev的";
const wchar_t kSkipQuestion[] =
    L"请问：是否忽略此版本安装继续安装下一个选择的版本？\n  是 - 继续安装下一个版本。\n  否 - 停止安装返回。";
const wchar_t kInstallStopped[] = L"安装工作已被用户确认终止!!";
const wchar_t kUnsafeFolder[] =
    L"Dev的安装目录中含有批处理无法安全处理的字符（& | < > ^），请将Dev源代码移到不含这些字符的目录后再试！";
const wchar_t kListSeparatorInFolder[] =
    L"Dev的安装目录中含有分号（;），IDE的路径列表会把它拆成几项，请将Dev源代码移到不含分号的目录后再试！";
const wchar_t kByDevExpress[] = L" by Developer Express Inc.";

// The packages the install registers, in script order.
const wchar_t kPackages[] =
    L"dclcxLibrary dcldxCore dclcxBarEditItem dclcxEditors dclcxEditorFieldLink dclcxPageControl dcldxServerMode "
    L"dclcxPageControldxBarPopupMenu dclcxPivotGrid dclcxPivotGridOLAP dclcxSchedulerGrid dclcxScheduler "
    L"dclcxSchedulerTreeBrowser dclcxSpreadSheet dclcxTreeListdxBarPopupMenu dclcxTreeList dclcxVerticalGrid "
    L"dcldxADOServerMode dcldxBarDBNav dcldxBar dcldxBarExtDBItems dcldxBarExtItems dcldxDBOr dcldxorgc dcldxdbtr "
    L"dcldxDBXServerMode dcldxDocking dcldxFlowChart dcldxLayoutControl dcldxmds dcldxNavBar dcldxPSCore "
    L"dcldxPScxCommon dcldxPScxExtCommon dcldxPScxGridLnk dcldxPSdxLCLnk dcldxPScxPivotGridLnk "
    L"dcldxPScxSchedulerLnk dcldxPScxSSLnk dcldxPScxTLLnk dcldxPScxVGridLnk dcldxPSdxDBOCLnk dcldxPSdxDBTVLnk "
    L"dcldxPSdxFCLnk dcldxPSdxOCLnk dcldxPSLnks dcldxPsPrVwAdv dcldxPSPrVwRibbon dcldxRibbon dcldxSkinsCore "
    L"dcldxSkinscxEditorsHelper dcldxSkinsDesignHelper dcldxSkinscxPCPainter dxSkinscxPCPainter "
    L"dcldxSkinscxSchedulerPainter dxSkinscxSchedulerPainter dcldxSkinsdxBarsPainters dxSkinsdxDLPainter "
    L"dxSkinsdxBarPainter dcldxSkinsdxNavBarPainter dxSkinsdxNavBarPainter dcldxSkinsdxRibbonPainters "
    L"dxSkinsdxRibbonPainter dcldxSpellChecker dcldxTabbedMDI dcldxtrmd dxPScxPCProd dxSkinBlack dxSkinBlueprint "
    L"dxSkinBlue dxSkinCaramel dxSkinCoffee dxSkinDarkRoom dxSkinDarkSide dxSkinDevExpressDarkStyle "
    L"dxSkinDevExpressStyle dxSkinFoggy dxSkinGlassOceans dxSkinHighContrast dxSkiniMaginary dxSkinLilian "
    L"dxSkinLiquidSky dxSkinLondonLiquidSky dxSkinMcSkin dxSkinMoneyTwins dxSkinOffice2007Black "
    L"dxSkinOffice2007Blue dxSkinOffice2007Green dxSkinOffice2007Pink dxSkinOffice2007Silver dxSkinOffice2010Black "
    L"dxSkinOffice2010Blue dxSkinOffice2010Silver dxSkinOffice2013White dxSkinPumpkin dxSkinSevenClassic "
    L"dxSkinSeven dxSkinSharpPlus dxSkinSharp dxSkinSilver dxSkinSpringTime dxSkinStardust dxSkinSummer2008 "
    L"dxSkinTheAsphaltWorld dxSkinValentine dxSkinVS2010 dxSkinWhiteprint dxSkinXmas2008Blue dcldxTileControl "
    L"dcldxWizardControl dclcxGrid";

// Descriptions that tell the table apart from a pattern.
const std::pair<const wchar_t*, const wchar_t*> kTellingDescriptions[] = {
    {L"dclcxLibrary", L"Express Cross Platform Library"},
    {L"dclcxGrid", L"ExpressQuantumGrid"},
    {L"dcldxSpellChecker", L"ExpressSpellChecker 2"},
    {L"dxSkinDarkRoom", L"ExpressSkins - Darkroom Skin"},
    {L"dxSkinOffice2013White", L"ExpressSkins - Office2013White Skin"},
};


Lines Split(const std::wstring& s, wchar_t separator) {
    Lines parts;
    for (size_t start = 0; start <= s.size();) {
        size_t end = s.find(separator, start);
        if (end == std::wstring::npos) end = s.size();
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
Lines Words(const wchar_t* text) { return Split(text, L' '); }
// The items of a list value.
Lines Items(const std::wstring& list) { return Split(list, L';'); }

// ---- The operations as the window shows them ----------------------------------

struct Operation : fx::OperationTexts {
    int button;
};
const Operation kCompile{fx::CompileTexts(), IDC_COMPILE};
const Operation kInstall{fx::InstallTexts(), IDC_INSTALL};
const Operation kUnInstall{fx::UninstallTexts(), IDC_UNINSTALL};
const Operation* const kOperations[] = {&kCompile, &kInstall, &kUnInstall};

std::wstring Header(const Operation& op, const std::wstring& v) { return fx::HeaderLine(op, v); }
std::wstring Success(const Operation& op, const std::wstring& v) { return fx::SuccessLine(op, v); }
using fx::BackupLine;
using fx::BackupNamed;

// The log lines of versions run through to their end.
// An install lists each version's registry changes before it writes anything.
Lines RunLines(const Operation& op, const Lines& versions) {
    Lines lines;
    if (&op == &kInstall)
        for (const auto& v : versions) lines.push_back(fx::ChangesLine(v));
    for (const auto& v : versions) {
        if (&op != &kCompile) lines.push_back(BackupLine(v));
        lines.push_back(Header(op, v));
        lines.push_back(Success(op, v));
    }
    return lines;
}


std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    std::wstring path(buf, ::GetTempPathW(MAX_PATH + 1, buf));
    wchar_t longPath[MAX_PATH + 1] = {};
    DWORD n = ::GetLongPathNameW(path.c_str(), longPath, MAX_PATH + 1);
    if (n && n <= MAX_PATH) path.assign(longPath, n);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path;
}
std::wstring ToolFile() { return TempFolder() + L"RegeditEx.exe"; }

// Ticks exactly these versions.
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

struct ExpectedBox {
    const wchar_t* caption;
    std::wstring text;
    BoxIcon icon;
    std::vector<int> buttons;
    int defaultButton = 0;  // 0: not compared
    bool textStarts = false;  // the text begins with `text`
};

void AnswerBox(const App& app, const ExpectedBox& e, int answer) {
    auto box = app.WaitMessageBox();
    ASSERT_TRUE(box) << "no message box, expected " << Narrow(e.text);
    EXPECT_EQ(box->Caption(), e.caption);
    if (e.textStarts)
        EXPECT_EQ(box->Text().rfind(e.text, 0), 0u) << Narrow(box->Text());
    else
        EXPECT_EQ(box->Text(), e.text);
    EXPECT_EQ(box->Icon(), e.icon) << IconName(box->Icon());
    EXPECT_EQ(box->ButtonIds(), e.buttons);
    if (e.defaultButton) {
        EXPECT_EQ(box->DefaultButton(), e.defaultButton);
    }
    ASSERT_TRUE(box->Answer(answer));
    ASSERT_TRUE(box->WaitClosed());
}

// The question, followed by what changes in the registry of each version
// (Help lists every change).
ExpectedBox UnInstallConfirmation() {
    return {L"卸载", L"请您确认是否卸载已安装的Dev控件？", BoxIcon::Warning, {IDOK, IDCANCEL, IDHELP}, IDCANCEL, true};
}

// Idle again: every button shows its idle caption and can be used, no job's
// progress bar is left, and the program has handled what followed. A message
// box meanwhile ends the wait as a failure that names it.
testing::AssertionResult WaitIdle(const App& app, DWORD timeoutMs) {
    std::string box;
    bool idle = WaitUntil(
        [&] {
            for (const Window& d : app.Dialogs()) {
                box = MessageBoxWindow(d).Describe();
                return true;
            }
            for (const Operation* op : kOperations) {
                Window b = app.Control(op->button);
                if (b.Text() != op->idle || !b.Enabled()) return false;
            }
            return !app.Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS);
        },
        timeoutMs, 50);
    if (!box.empty()) return testing::AssertionFailure() << "a message box came: " << box;
    if (!idle) return testing::AssertionFailure() << "the operation did not end in " << timeoutMs << " ms";
    app.Settle();
    return testing::AssertionSuccess();
}

// While `op` runs: only its button can be used, showing its stop caption;
// the version list and the options are out of reach; closing is refused.
void ExpectRunning(const App& app, const Operation& op) {
    for (const Operation* o : kOperations) {
        Window b = app.Control(o->button);
        EXPECT_EQ(b.Text(), o == &op ? op.running : o->idle);
        EXPECT_EQ(b.Enabled(), o == &op) << b.Describe();
    }
    EXPECT_FALSE(app.Control(IDC_VERSION_LIST).Enabled());
    EXPECT_FALSE(app.Control(IDC_OPTIONS_GROUP).Enabled());
    app.Close();
    ASSERT_TRUE(app.Settle());
    EXPECT_TRUE(app.NoDialogFor(300));
    EXPECT_TRUE(app.Running()) << "the window closed while " << Narrow(op.idle) << " ran";
    EXPECT_TRUE(app.Main().Visible());
}

// Clicks the idle button and waits until it shows its stop caption.
void Begin(const App& app, const Operation& op) {
    Window button = app.Control(op.button);
    ASSERT_EQ(button.Text(), op.idle);
    const int runsBefore = app.Status(IDC_STATUS_BAR).OperationsStarted();
    ASSERT_TRUE(button.Click());
    if (&op == &kUnInstall) {
        ASSERT_NO_FATAL_FAILURE(AnswerBox(app, UnInstallConfirmation(), IDOK));
    }
    if (&op == &kInstall) {
        ASSERT_TRUE(AnswerInstallQuestion(app, IDOK, runsBefore));
    }
    ASSERT_TRUE(WaitUntil([&] { return button.Text() == op.running; })) << button.Describe();
}

// Watches a run from outside: the highest position each job's progress bar
// reached, as the status bar records it (a bar at 100 lives only until the
// step's process ends, too short to be sampled for sure), and whether the
// registry edit tool lay in the temporary folder.
class JobWatch {
public:
    explicit JobWatch(const App& app)
        : status_(app.Status(IDC_STATUS_BAR)), runs_(status_.OperationsStarted()), tool_(ToolFile()) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~JobWatch() { Stop(); }
    void Stop() {
        if (done_) return;
        done_ = true;
        if (thread_.joinable()) thread_.join();
        // No operation started since the watch began: no job ran.
        if (status_.OperationsStarted() != runs_) maxima_ = status_.JobBarsShown();
    }
    // Read after Stop.
    const std::vector<int>& BarMaxima() const { return maxima_; }
    bool ToolSeen() const { return toolSeen_; }

private:
    void Loop() {
        while (!done_ && !toolSeen_) {
            if (FileExists(tool_)) toolSeen_ = true;
            ::Sleep(1);
        }
    }
    StatusBar status_;
    int runs_;
    std::wstring tool_;
    std::atomic<bool> done_{false};
    std::vector<int> maxima_;
    std::atomic<bool> toolSeen_{false};
    std::thread thread_;
};

// ---- The IDEs' registry --------------------------------------------------------

std::wstring BaseKey(const std::wstring& v) { return fx::Version(v).baseKey; }
std::wstring KnownKey(const std::wstring& v) { return BaseKey(v) + L"\\Known Packages"; }
std::wstring EnvKey(const std::wstring& v) { return BaseKey(v) + L"\\Environment Variables"; }
std::wstring LibraryKey(const std::wstring& v) {
    return BaseKey(v) + (fx::Version(v).platformLevel ? L"\\Library\\Win32" : L"\\Library");
}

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

// What a user's IDE holds before the suite comes: a package of their own,
// environment and library lists, each list led by an item equal to one the
// install adds (so an uninstall that takes the first equal item, or every
// one, shows).
struct UserSettings {
    std::wstring path, searchPath, browsingPath;
};

UserSettings PutUserSettings(const std::wstring& v, const std::wstring& suite) {
    const fx::OutputTree t = fx::OutputTreeFor(suite, v);
    UserSettings s{t.bplDir + L";C:\\kt\\tools", t.libDir + L";$(BDS)\\lib",
                   L"$(OrnDev)\\ExpressBars\\Sources\\;$(BDS)\\source\\rtl"};
    fx::PutUserPackage(v, L"C:\\kt\\mine\\MyComponents.bpl");
    PutString(EnvKey(v), L"Path", s.path);
    PutString(EnvKey(v), L"BDSUSER", L"C:\\kt\\user");
    PutString(LibraryKey(v), L"Search Path", s.searchPath);
    PutString(LibraryKey(v), L"Browsing Path", s.browsingPath);
    return s;
}

std::wstring Appended(const std::wstring& list, const Lines& items) {
    std::wstring out = list;
    for (const auto& item : items) out += (out.empty() ? L"" : L";") + item;
    return out;
}

std::wstring WithoutSlash(std::wstring path) {
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

// The suite registered in the IDE of `v`, after the items the user had.
void ExpectInstalled(const std::wstring& v, const std::wstring& suite, const UserSettings& user = {},
                     size_t ownPackages = 0) {
    SCOPED_TRACE("installed in " + Narrow(v));
    const fx::OutputTree t = fx::OutputTreeFor(suite, v);
    const std::wstring ver = fx::Version(v).suffix;
    const auto known = fx::ReadRegStrings(fx::Hive::CurrentUser, KnownKey(v));
    auto description = [&](const std::wstring& package) -> std::wstring {
        const std::wstring name = t.bplDir + L"\\" + package + ver + L".bpl";
        for (const auto& [n, d] : known)
            if (n == name) return d;
        return L"<not registered>";
    };
    const Lines packages = Words(kPackages);
    ASSERT_EQ(packages.size(), 111u);
    EXPECT_EQ(known.size(), packages.size() + ownPackages);
    for (const auto& p : packages) {
        std::wstring d = description(p);
        EXPECT_TRUE(d.size() > wcslen(kByDevExpress) && d.ends_with(kByDevExpress)) << Narrow(p) << ": " << Narrow(d);
    }
    for (const auto& [p, d] : kTellingDescriptions) EXPECT_EQ(description(p), d + std::wstring(kByDevExpress));

    EXPECT_EQ(Value(EnvKey(v), L"OrnDEV"), WithoutSlash(suite));
    EXPECT_EQ(Value(EnvKey(v), L"Path"), Appended(user.path, {t.bplDir}));
    // For d7 the unit folder is the DCP folder: it is added twice.
    EXPECT_EQ(Value(LibraryKey(v), L"Search Path"), Appended(user.searchPath, {t.bplDir, t.libDir, t.unitDir}));
    Lines browsing;
    for (const wchar_t* f : fx::ResourceCopyFolders()) browsing.push_back(L"$(OrnDev)\\" + std::wstring(f) + L"\\Sources\\");
    EXPECT_EQ(Value(LibraryKey(v), L"Browsing Path"), Appended(user.browsingPath, browsing));
}

// Makes the output root a compile leaves, which is all the install tests.
void MarkCompiled(const std::wstring& suite, const std::wstring& v) { fx::MakeCompiledOutput(suite, v); }

}  // namespace

// ---- A full round ---------------------------------------------------------------

TEST(Install, D7AndXe2ThenUninstallGivesBackTheRegistry) {
    const Lines versions = {L"d7", L"xe2"};
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    std::map<std::wstring, UserSettings> user;
    std::map<std::wstring, RegExport> before;
    for (const auto& v : versions) {
        RegisterIde(v);
        MarkCompiled(suite, v);
        user[v] = PutUserSettings(v, suite);
        before[v] = Export(v);
    }
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    ASSERT_FALSE(FileExists(ToolFile()));

    size_t logStart = Log(*app).size();
    {
        JobWatch watch(*app);
        ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
        ASSERT_NO_FATAL_FAILURE(ExpectRunning(*app, kInstall));
        ASSERT_TRUE(WaitIdle(*app, 180000));
        watch.Stop();
        EXPECT_TRUE(watch.ToolSeen()) << "no RegeditEx.exe in " << Narrow(TempFolder()) << " during the run";
        EXPECT_EQ(watch.BarMaxima(), (std::vector<int>{100, 100}));
    }
    EXPECT_FALSE(FileExists(ToolFile())) << "the tool outlived the run";
    EXPECT_EQ(StatusText(*app), kInstall.done);
    EXPECT_EQ(app->Focused().Id(), IDC_INSTALL);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, versions));
    for (const auto& v : versions) ExpectInstalled(v, suite, user[v], 1);
    // d7 compiles its units into the DCP folder: it is searched twice more.
    const Lines d7Search = Items(Value(LibraryKey(L"d7"), L"Search Path"));
    EXPECT_EQ(std::count(d7Search.begin(), d7Search.end(), fx::OutputTreeFor(suite, L"d7").libDir), 3);

    logStart = Log(*app).size();
    {
        JobWatch watch(*app);
        ASSERT_NO_FATAL_FAILURE(Begin(*app, kUnInstall));
        ASSERT_NO_FATAL_FAILURE(ExpectRunning(*app, kUnInstall));
        ASSERT_TRUE(WaitIdle(*app, 180000));
        watch.Stop();
        EXPECT_TRUE(watch.ToolSeen()) << "no RegeditEx.exe during the uninstall";
        EXPECT_EQ(watch.BarMaxima(), (std::vector<int>{100, 100}));
    }
    EXPECT_FALSE(FileExists(ToolFile()));
    EXPECT_EQ(StatusText(*app), kUnInstall.done);
    EXPECT_EQ(app->Focused().Id(), IDC_UNINSTALL);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kUnInstall, versions));
    for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << Narrow(v);
}

// What the IDE had before the suite came, given back by the uninstall: a key
// without any of the keys the install makes (xe2), and one with only an
// OrnDEV of the user's own (d7). The backup taken before the install holds
// the user's entries, and the system's registry editor brings them back.
TEST(Install, UninstallGivesBackBareKeysAndTheUsersOwnOrnDev) {
    const Lines versions = {L"d7", L"xe2"};
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    std::map<std::wstring, RegExport> before;
    for (const auto& v : versions) {
        RegisterIde(v);
        MarkCompiled(suite, v);
    }
    PutString(EnvKey(L"d7"), L"OrnDEV", L"C:\\Old Suite");
    for (const auto& v : versions) before[v] = Export(v);
    ASSERT_FALSE(before[L"xe2"].count(L"[" + EnvKey(L"xe2") + L"]")) << "the fixture's key has sub-keys";

    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    size_t logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
    ASSERT_TRUE(WaitIdle(*app, 180000));
    const Lines installLog = Log(*app);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, versions));
    for (const auto& v : versions) EXPECT_EQ(Value(EnvKey(v), L"OrnDEV"), WithoutSlash(suite)) << Narrow(v);

    // The d7 backup: importable, with the user's OrnDEV as it was.
    std::wstring backup;
    for (size_t i = logStart; i < installLog.size(); ++i) {
        std::wstring v, file = BackupNamed(installLog[i], &v);
        if (v == L"d7") backup = file;
    }
    ASSERT_FALSE(backup.empty());
    const std::string bytes = ReadBytes(backup);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE")) << "not UTF-16 LE";
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text.rfind(L"Windows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(text.find(L"[HKEY_CURRENT_USER\\" + EnvKey(L"d7") + L"]\r\n\"OrnDEV\"=\"C:\\\\Old Suite\"\r\n"),
              std::wstring::npos)
        << Narrow(text);

    logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kUnInstall));
    ASSERT_TRUE(WaitIdle(*app, 180000));
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kUnInstall, versions));
    for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << Narrow(v);

    // The keys the backup covers gone, as in a prefix that never had them:
    // the import gives them back as they were before the install.
    for (const wchar_t* sub : {L"\\Known Packages", L"\\Environment Variables", L"\\Library"})
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (BaseKey(L"d7") + sub).c_str());
    ASSERT_EQ(Value(EnvKey(L"d7"), L"OrnDEV"), L"<missing>");
    const fx::RunResult imported = fx::Run(L"regedit /s \"" + backup + L"\"", 60000);
    EXPECT_EQ(imported.exitCode, 0u) << imported.output;
    EXPECT_TRUE(Unchanged(before[L"d7"], Export(L"d7")));
}

TEST(Install, AfterARealCompileEverythingRegisteredExists) {
    RegisterIde(L"xe2");
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    auto app = StartKestrune(suite);  // the one IDE is ticked
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kCompile));
    ASSERT_TRUE(WaitIdle(*app, 200000));
    ASSERT_EQ(StatusText(*app), kCompile.done);

    // Timed from the click to the completion message.
    const ULONGLONG start = ::GetTickCount64();
    const int runsBefore = app->Status(IDC_STATUS_BAR).OperationsStarted();
    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
    ASSERT_TRUE(AnswerInstallQuestion(*app, IDOK, runsBefore));
    ASSERT_TRUE(WaitUntil([&] { return StatusText(*app) == kInstall.done || !app->Dialogs().empty(); }, 120000, 20));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    ASSERT_TRUE(WaitIdle(*app, 10000));
    std::printf("[figure] install of one version: %llu ms from click to completion message, %lld ms without the "
                "2000 ms wait\n",
                elapsed, (long long)elapsed - 2000);
    ExpectInstalled(L"xe2", suite);

    // What the IDE was told to load and search is what the compile made.
    for (const auto& [name, description] : fx::ReadRegStrings(fx::Hive::CurrentUser, KnownKey(L"xe2")))
        EXPECT_TRUE(FileExists(name)) << "registered but not compiled: " << Narrow(name);
    Lines folders = Items(Value(LibraryKey(L"xe2"), L"Search Path"));
    for (const auto& item : Items(Value(LibraryKey(L"xe2"), L"Browsing Path")))
        folders.push_back(base::ReplaceAll(item, L"$(OrnDev)", Value(EnvKey(L"xe2"), L"OrnDEV")));
    folders.push_back(Value(EnvKey(L"xe2"), L"Path"));
    for (const auto& folder : folders)
        EXPECT_TRUE(base::DirectoryExists(folder)) << "listed but missing: " << Narrow(folder);
}

// A package the IDE would not load, there before the install: the window's
// log names it with the IDE's words, the version's end line counts it, and
// the install stays.
TEST(Install, APackageTheIdeWouldNotLoadIsToldAndTheInstallStays) {
    RegisterIde(L"xe2");
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    MarkCompiled(suite, L"xe2");
    fx::PutKnownPackage(L"xe2", L"C:\\kt\\gone\\Old.bpl", L"Old components");
    auto app = StartKestrune(suite);
    const size_t logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
    ASSERT_TRUE(WaitIdle(*app, 180000));
    const Lines log = LogSince(*app, logStart);
    std::wstring shown;
    for (const auto& line : log) shown += line + L"\n";
    const std::wstring finding = std::wstring(kInstall.errorPrefix) +
                                 L"xe2：C:\\kt\\gone\\Old.bpl（用户的包）——IDE会说：“Can't load package C:\\kt\\gone\\Old.bpl. "
                                 L"The specified module could not be found.”";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::wstring& l) { return l.starts_with(finding); }), 1)
        << Narrow(shown);
    EXPECT_NE(std::find(log.begin(), log.end(), L"Dev 的xe2版本安装结束，但有1处错误！！IDE将无法加载1个包！"), log.end())
        << Narrow(shown);
    EXPECT_NE(StatusText(*app), kInstall.done);
    ExpectInstalled(L"xe2", suite, {}, 1);  // the user's entry stays as it was
}

// ---- What the pre-checks say ----------------------------------------------------

TEST(Install, NotCompiledWarnsOrAsks) {
    const Lines versions = {L"d7", L"xe2", L"xe3"};
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    for (const auto& v : versions) RegisterIde(v);
    MarkCompiled(suite, L"xe2");
    MarkCompiled(suite, L"xe3");
    // d7 is installed too: the missing compile is what counts.
    fx::MarkSuiteInstalled(L"d7");
    std::map<std::wstring, RegExport> before;
    for (const auto& v : versions) before[v] = Export(v);
    const std::wstring notCompiled = kFound + std::wstring(L"d7版本未编译。请点击\"编译\"按钮编译后再试！！");

    {
        // d7 alone is ticked; the unticked versions after it do not count.
        auto app = StartKestrune(suite);
        ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d7"}));
        size_t logStart = Log(*app).size();
        ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
        ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, {L"警告", notCompiled, BoxIcon::Information, {IDOK}}, IDOK));
        ASSERT_TRUE(WaitIdle(*app, 10000));
        EXPECT_EQ(StatusText(*app), L"安装工作已结束，但以下版本未安装：d7，请查看日志！");
        EXPECT_EQ(app->Focused().Id(), IDC_INSTALL);
        EXPECT_EQ(LogSince(*app, logStart), Lines{});
        for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << Narrow(v);
    }

    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    const ExpectedBox question{L"警告", notCompiled + L"\n" + kSkipQuestion, BoxIcon::Warning, {IDYES, IDNO}, IDNO};
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, question, IDNO));
    ASSERT_TRUE(WaitIdle(*app, 10000));
    EXPECT_EQ(StatusText(*app), L"安装工作已结束，但以下版本未安装：d7、xe2、xe3，请查看日志！");
    EXPECT_EQ(LogSince(*app, logStart), Lines{});
    for (const auto& v : versions) EXPECT_TRUE(Unchanged(before[v], Export(v))) << "after No: " << Narrow(v);

    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, question, IDYES));
    ASSERT_TRUE(AnswerInstallQuestion(*app));
    ASSERT_TRUE(WaitUntil([&] { return StatusIs(*app, Header(kInstall, L"xe2")); }));
    ASSERT_TRUE(WaitIdle(*app, 180000));
    EXPECT_EQ(StatusText(*app), L"安装工作已结束，但以下版本未安装：d7，请查看日志！");
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, {L"xe2", L"xe3"}));
    EXPECT_TRUE(Unchanged(before[L"d7"], Export(L"d7")));
    ExpectInstalled(L"xe2", suite);
    ExpectInstalled(L"xe3", suite);
}

TEST(Install, AlreadyInstalledSaysSoOrAsks) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    for (const wchar_t* v : {L"d7", L"xe2"}) {
        RegisterIde(v);
        MarkCompiled(suite, v);
    }
    fx::MarkSuiteInstalled(L"d7");
    const RegExport d7Before = Export(L"d7"), xe2Before = Export(L"xe2");
    const std::wstring first = kFound + std::wstring(L"d7版本已经安装！！");
    const std::wstring uninstallHint = L"如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试";
    const std::wstring otherHint = L"如其他方法安装的，请自行卸载完毕后再试。";

    {
        auto app = StartKestrune(suite);
        ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d7"}));
        size_t logStart = Log(*app).size();
        ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
        const ExpectedBox message{L"警告", first + L"\n" + uninstallHint + L"。\n" + otherHint, BoxIcon::Information,
                                  {IDOK}};
        ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, message, IDOK));
        ASSERT_TRUE(WaitIdle(*app, 10000));
        EXPECT_EQ(StatusText(*app), L"安装工作已结束，但以下版本未安装：d7，请查看日志！");
        EXPECT_EQ(LogSince(*app, logStart), Lines{});
        EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));
        EXPECT_TRUE(Unchanged(xe2Before, Export(L"xe2")));
    }

    // With a version after it: both hints on one line, then the question.
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d7", L"xe2"}));
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
    const ExpectedBox question{L"警告", first + L"\n" + uninstallHint + L"；" + otherHint + L"\n" + kSkipQuestion,
                               BoxIcon::Warning, {IDYES, IDNO}, IDNO};
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, question, IDYES));
    ASSERT_TRUE(AnswerInstallQuestion(*app));
    ASSERT_TRUE(WaitIdle(*app, 120000));
    EXPECT_EQ(StatusText(*app), L"安装工作已结束，但以下版本未安装：d7，请查看日志！");
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, {L"xe2"}));
    EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));
    ExpectInstalled(L"xe2", suite);
}

// ---- Uninstall's own steps -------------------------------------------------------

TEST(UnInstall, CancelChangesNothingAndVersionsNotInstalledAreSkipped) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    RegisterIde(L"d7");
    fx::FakeIde xe2 = RegisterIde(L"xe2");
    // xe2 holds a package of this suite; its output folders are gone, which
    // the uninstall does not need.
    fx::PutKnownPackage(L"xe2", fx::OutputTreeFor(suite, L"xe2").bplDir + L"\\dclcxLibraryRS16.bpl");
    // A package build started elsewhere, busy until it is ended.
    fx::SetCompilerControls(xe2.binDir, {.hang = true});
    base::UniqueHandle compiler(
        fx::Start(L"\"" + xe2.dccExe + L"\" \"" + suite + L"ExpressCore Library\\Packages\\dxCoreRS16.dpk\""));
    ASSERT_TRUE(WaitUntil([&] { return fx::ReadCompilerTrace(xe2).size() == 1; }));
    ASSERT_EQ(::WaitForSingleObject(compiler.get(), 500), (DWORD)WAIT_TIMEOUT) << "the compiler did not hang";

    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d7", L"xe2"}));
    const RegExport d7Before = Export(L"d7"), xe2Before = Export(L"xe2");
    const std::vector<std::wstring> tempBefore = fx::ListFiles(TempFolder(), false);
    const Lines logBefore = Log(*app);
    const std::wstring statusBefore = StatusText(*app);

    ASSERT_TRUE(app->Control(IDC_UNINSTALL).Click());
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, UnInstallConfirmation(), IDCANCEL));
    ASSERT_TRUE(app->Settle());
    EXPECT_TRUE(app->NoDialogFor(500));
    for (const Operation* op : kOperations) {
        Window b = app->Control(op->button);
        EXPECT_EQ(b.Text(), op->idle);
        EXPECT_TRUE(b.Enabled()) << b.Describe();
    }
    EXPECT_EQ(::WaitForSingleObject(compiler.get(), 0), (DWORD)WAIT_TIMEOUT) << "the running DCC32.exe was ended";
    EXPECT_EQ(fx::ListFiles(TempFolder(), false), tempBefore) << "files were written or deleted";
    EXPECT_EQ(Log(*app), logBefore);
    EXPECT_EQ(StatusText(*app), statusBefore);
    EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));
    EXPECT_TRUE(Unchanged(xe2Before, Export(L"xe2")));

    // OK: d7 is not installed, said and skipped; xe2 goes on.
    size_t logStart = Log(*app).size();
    ASSERT_TRUE(app->Control(IDC_UNINSTALL).Click());
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, UnInstallConfirmation(), IDOK));
    const ExpectedBox notInstalled{L"信息", kFound + std::wstring(L"d7版本未安装，无需卸载！！"), BoxIcon::Information,
                                   {IDOK}};
    ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, notInstalled, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return StatusIs(*app, Header(kUnInstall, L"xe2")); }));
    ASSERT_NO_FATAL_FAILURE(ExpectRunning(*app, kUnInstall));
    ASSERT_TRUE(WaitIdle(*app, 120000));
    EXPECT_EQ(StatusText(*app), kUnInstall.done);
    EXPECT_EQ(app->Focused().Id(), IDC_UNINSTALL);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kUnInstall, {L"xe2"}));
    EXPECT_EQ(fx::KnownPackages(L"xe2"), Lines{});
    EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));
    // A compiler Kestrune did not start is none of its business.
    EXPECT_EQ(::WaitForSingleObject(compiler.get(), 0), (DWORD)WAIT_TIMEOUT) << "the user's DCC32.exe was ended";
}

// Where the program keeps its backups (this prefix's user, as the program's).
std::wstring BackupFolder() {
    wchar_t local[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    return std::wstring(local, n) + L"\\Kestrune\\Backups\\";
}

// The window a question's Help opens over it: its list of changes.
Window ListOver(const App& app, const MessageBoxWindow& question) {
    Window list;
    WaitUntil([&] {
        for (const Window& d : app.Dialogs())
            if (d != question.window && !d.FindAll(L"Edit").empty()) list = d;
        return list.Exists();
    });
    return list;
}

// Before anything is written the question says how many values of which
// keys each version changes; Help, by mouse, keyboard or the system's Help, opens
// the whole list in a window over the question, which stays; Cancel still
// changes nothing.
TEST(UnInstall, QuestionShowsTheRegistryChanges) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    RegisterIde(L"xe2");
    fx::PutKnownPackage(L"xe2", fx::OutputTreeFor(suite, L"xe2").bplDir + L"\\dclcxLibraryRS16.bpl");
    const RegExport before = Export(L"xe2");
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"xe2"}));
    const size_t logStart = Log(*app).size();

    ASSERT_TRUE(app->Control(IDC_UNINSTALL).Click());
    auto box = app->WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text(), L"请您确认是否卸载已安装的Dev控件？\n\n将修改注册表：\nDev的xe2版本：1个键中的1个值（Known Packages 1个值）"
                           L"\n\n点击“帮助”可查看全部修改。");
    EXPECT_EQ(box->ButtonIds(), (std::vector<int>{IDOK, IDCANCEL, IDHELP}));
    EXPECT_EQ(box->DefaultButton(), IDCANCEL);
    EXPECT_EQ(box->Icon(), BoxIcon::Warning);
    const std::wstring listed = L"Dev的xe2版本将修改注册表中1个键中的1个值（Known Packages 1个值）：\r\n"
                                L"[HKEY_CURRENT_USER\\" + std::wstring(fx::Version(L"xe2").baseKey) + L"\\Known Packages]\r\n"
                                L"  - \"" + fx::OutputTreeFor(suite, L"xe2").bplDir +
                                L"\\dclcxLibraryRS16.bpl\" = REG_SZ \"Fake package by Developer Express Inc.\"\r\n";
    Window helpButton;
    for (const Window& c : box->window.Children())
        if (c.Id() == IDHELP) helpButton = c;
    ASSERT_TRUE(helpButton);
    EXPECT_EQ(helpButton.Text(), L"帮助(&H)");
    const std::pair<const char*, std::function<bool()>> ways[] = {
        {"the mouse", [&] { return helpButton.Click(); }},
        {"the keyboard", [&] { return helpButton.PressKey(VK_SPACE); }},
        {"the system's Help", [&] { return box->AskForHelp(); }},
    };
    for (const auto& [how, ask] : ways) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(ask());
        Window list = ListOver(*app, *box);
        ASSERT_TRUE(list) << "no list came";
        EXPECT_EQ(list.Text(), L"卸载：将修改的注册表");
        EXPECT_EQ(list.FindAll(L"Edit").front().Text(), listed);
        // Over the question, and in front of it.
        EXPECT_EQ(::GetWindow(list.Handle(), GW_OWNER), box->window.Handle());
        EXPECT_TRUE(box->window.Exists()) << "Help closed the question";
        ASSERT_TRUE(MessageBoxWindow(list).Answer(IDCANCEL));
        ASSERT_TRUE(MessageBoxWindow(list).WaitClosed());
    }
    EXPECT_TRUE(box->window.Exists());
    ASSERT_TRUE(box->Answer(IDCANCEL));
    ASSERT_TRUE(box->WaitClosed());
    ASSERT_TRUE(app->Settle());
    EXPECT_TRUE(Unchanged(before, Export(L"xe2")));
    EXPECT_EQ(RawLogSince(*app, logStart), Lines{});
}

// Install asks too, once the versions' checks have spoken and before
// anything is written: only the versions that will be installed, with
// their counts; Cancel writes nothing, not even a backup, and says so.
TEST(Install, AsksBeforeItWritesAndCancelWritesNothing) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    for (const wchar_t* v : {L"d7", L"xe2"}) RegisterIde(v);
    MarkCompiled(suite, L"xe2");  // d7 is not compiled: passed over first
    const RegExport d7Before = Export(L"d7"), xe2Before = Export(L"xe2");
    const std::vector<std::wstring> backupsBefore = fx::ListFiles(BackupFolder(), false);
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"d7", L"xe2"}));
    const std::wstring notCompiled = kFound + std::wstring(L"d7版本未编译。请点击\"编译\"按钮编译后再试！！");
    const ExpectedBox skip{L"警告", notCompiled + L"\n" + kSkipQuestion, BoxIcon::Warning, {IDYES, IDNO}, IDNO};

    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        const size_t logStart = Log(*app).size();
        ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
        ASSERT_NO_FATAL_FAILURE(AnswerBox(*app, skip, IDYES));
        auto box = app->WaitMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->Caption(), L"安装");
        const std::wstring text = box->Text();
        EXPECT_EQ(text.rfind(L"请您确认是否安装Dev控件？\n\n将修改注册表：\nDev的xe2版本：", 0), 0u) << Narrow(text);
        EXPECT_NE(text.find(L"Known Packages "), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(text.find(L"d7"), std::wstring::npos) << "a version passed over is not in the question";
        EXPECT_EQ(box->ButtonIds(), (std::vector<int>{IDOK, IDCANCEL, IDHELP}));
        EXPECT_EQ(box->DefaultButton(), IDOK) << "the install the user just asked for";
        EXPECT_EQ(box->Icon(), BoxIcon::Warning);
        ASSERT_TRUE(box->Answer(answer));
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(WaitIdle(*app, 120000));
        if (answer == IDCANCEL) {
            EXPECT_EQ(StatusText(*app), L"安装已取消，未作任何更改。");
            EXPECT_EQ(LogSince(*app, logStart), (Lines{fx::ChangesLine(L"xe2"), L"安装已取消，未作任何更改。"}));
            EXPECT_TRUE(Unchanged(xe2Before, Export(L"xe2")));
            EXPECT_EQ(fx::ListFiles(BackupFolder(), false), backupsBefore) << "a backup was written";
        } else {
            EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, {L"xe2"}));
            ExpectInstalled(L"xe2", suite);
        }
        EXPECT_TRUE(Unchanged(d7Before, Export(L"d7")));
    }
}

// An "end task" sends WM_CLOSE; a quit can reach the thread too. A question
// ended that way is not answered yes.
TEST(UnInstall, ConfirmationEndedByACloseOrQuitUninstallsNothing) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    RegisterIde(L"xe2");
    fx::PutKnownPackage(L"xe2", fx::OutputTreeFor(suite, L"xe2").bplDir + L"\\dclcxLibraryRS16.bpl");
    const RegExport before = Export(L"xe2");
    const std::vector<std::wstring> tempBefore = fx::ListFiles(TempFolder(), false);
    auto nothingHappened = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(Unchanged(before, Export(L"xe2")));
        EXPECT_EQ(fx::ListFiles(TempFolder(), false), tempBefore) << "files were written or deleted";
    };
    auto confirmation = [](const App& app) {
        EXPECT_TRUE(app.Control(IDC_UNINSTALL).Click());
        auto box = app.WaitMessageBox();
        EXPECT_TRUE(box && box->Text().rfind(UnInstallConfirmation().text, 0) == 0);
        return box;
    };

    {
        // The box itself closed: Cancel; the program goes on, idle.
        auto app = StartKestrune(suite);
        auto box = confirmation(*app);
        ASSERT_TRUE(box);
        box->window.PostClose();
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(app->Settle());
        EXPECT_TRUE(app->NoDialogFor(500));
        EXPECT_EQ(app->Control(IDC_UNINSTALL).Text(), kUnInstall.idle);
        EXPECT_TRUE(app->Running());
        nothingHappened("the box closed");

        // The main window closed while the box is open: no operation runs, so
        // the program ends, and the box counts as cancelled.
        box = confirmation(*app);
        ASSERT_TRUE(box);
        app->Close();
        auto code = app->WaitExit(20000);
        ASSERT_TRUE(code) << "the program goes on after the close";
        EXPECT_EQ(*code, 0u);
        nothingHappened("the main window closed");
    }
    {
        // A quit posted to the program's thread.
        auto app = StartKestrune(suite);
        auto box = confirmation(*app);
        ASSERT_TRUE(box);
        ASSERT_TRUE(::PostThreadMessageW(app->Main().ThreadId(), WM_QUIT, 0, 0));
        auto code = app->WaitExit(20000);
        ASSERT_TRUE(code) << "the program goes on after the quit";
        nothingHappened("a quit");
    }
}

// ---- Suite folders with odd characters -------------------------------------------

TEST(Install, SuiteFolderWithABlankAndChineseRoundTrips) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\控件 源码");
    RegisterIde(L"xe2");
    MarkCompiled(suite, L"xe2");
    const UserSettings user = PutUserSettings(L"xe2", suite);
    const RegExport before = Export(L"xe2");
    auto app = StartKestrune(suite);

    size_t logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
    ASSERT_TRUE(WaitIdle(*app, 120000));
    EXPECT_EQ(StatusText(*app), kInstall.done);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kInstall, {L"xe2"}));
    {
        // Before anything is written: how many values of which keys, as the
        // uninstall question says it, then every change, the folder as it goes in.
        const Lines raw = RawLogSince(*app, logStart);
        ASSERT_FALSE(raw.empty());
        EXPECT_EQ(raw[0], L"Dev的xe2版本将修改注册表中3个键中的115个值（Known Packages 111个值，"
                          L"Environment Variables 2个值，Library\\Win32 2个值）：");
        const std::wstring base = L"[HKEY_CURRENT_USER\\" + std::wstring(fx::Version(L"xe2").baseKey);
        const Lines env = {base + L"\\Environment Variables]",
                           L"  * \"Path\" 第3项加入 \"C:\\kt\\控件 源码\\Library\\RS16\\Win32\\BPL\"",
                           L"  + \"OrnDEV\" = REG_SZ \"C:\\kt\\控件 源码\""};
        const auto at = std::search(raw.begin(), raw.end(), env.begin(), env.end());
        EXPECT_NE(at, raw.end()) << "the environment's changes are not listed";
        const auto backup = std::find_if(raw.begin(), raw.end(), [](const std::wstring& l) { return !fx::BackupNamed(l).empty(); });
        EXPECT_LT(at, backup) << "listed after the backup";
        EXPECT_EQ(raw[1], base + L"\\Known Packages]");
    }
    ExpectInstalled(L"xe2", suite, user, 1);
    EXPECT_EQ(Value(EnvKey(L"xe2"), L"OrnDEV"), L"C:\\kt\\控件 源码");

    logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kUnInstall));
    ASSERT_TRUE(WaitIdle(*app, 120000));
    EXPECT_EQ(StatusText(*app), kUnInstall.done);
    EXPECT_EQ(LogSince(*app, logStart), RunLines(kUnInstall, {L"xe2"}));
    EXPECT_TRUE(Unchanged(before, Export(L"xe2")));
}

// "&" would split a script's command, ";" an item of the IDE's path lists.
TEST(Install, SuiteFolderWithAnAmpersandOrASemicolonIsRefused) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\kt\\R&D suite", kUnsafeFolder},
        {L"C:\\kt\\R;D suite", kListSeparatorInFolder},
    };
    for (const auto& [folder, message] : cases) {
        SCOPED_TRACE(Narrow(folder));
        std::wstring suite = fx::MakeSuiteTree(folder);
        RegisterIde(L"xe2");
        MarkCompiled(suite, L"xe2");
        fx::PutKnownPackage(L"xe2", fx::OutputTreeFor(suite, L"xe2").bplDir + L"\\dclcxLibraryRS16.bpl");
        const RegExport before = Export(L"xe2");
        auto app = StartKestrune(suite);
        ASSERT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), suite);

        for (const Operation* op : {&kInstall, &kUnInstall}) {
            SCOPED_TRACE(Narrow(op->idle));
            const Lines logBefore = Log(*app);
            JobWatch watch(*app);
            ASSERT_TRUE(app->Control(op->button).Click());
            ASSERT_TRUE(app->Settle());
            EXPECT_TRUE(app->NoDialogFor(2500)) << "no question, no job";
            watch.Stop();
            EXPECT_FALSE(watch.ToolSeen()) << "the tool was written";
            EXPECT_TRUE(watch.BarMaxima().empty()) << "a job ran";
            Lines expected = logBefore;
            expected.push_back(message);
            EXPECT_EQ(Log(*app), expected);
            EXPECT_EQ(StatusText(*app), message);
            EXPECT_EQ(app->Control(op->button).Text(), op->idle);
            EXPECT_TRUE(Unchanged(before, Export(L"xe2")));
        }
    }
}

// ---- Stopping -------------------------------------------------------------------

TEST(Install, StopClickEndsTheRunAtOnce) {
    const Lines versions = {L"d7", L"xe2", L"xe3"};
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    std::map<std::wstring, RegExport> before;
    for (const auto& v : versions) {
        RegisterIde(v);
        MarkCompiled(suite, v);
        before[v] = Export(v);
    }
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, versions));
    size_t logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
    ASSERT_NO_FATAL_FAILURE(ExpectRunning(*app, kInstall));
    // d7's script is under way.
    ASSERT_TRUE(WaitUntil([] { return fx::KnownPackages(L"d7").size() >= 10; }, 60000));

    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());
    ASSERT_TRUE(WaitIdle(*app, 10000)) << "no write-failure box, no waiting for the script";
    const size_t registered = fx::KnownPackages(L"d7").size();
    EXPECT_LT(registered, 111u) << "the script ran to its end";
    EXPECT_FALSE(FileExists(ToolFile()));
    EXPECT_EQ(LogSince(*app, logStart), (Lines{fx::ChangesLine(L"d7"), fx::ChangesLine(L"xe2"), fx::ChangesLine(L"xe3"), BackupLine(L"d7"),
                                              Header(kInstall, L"d7"), kInstallStopped}));
    EXPECT_EQ(StatusText(*app), kInstallStopped);

    // Nothing follows: no more entries, no success line, no completion, no
    // next version.
    EXPECT_TRUE(app->NoDialogFor(3000));
    EXPECT_EQ(fx::KnownPackages(L"d7").size(), registered);
    EXPECT_EQ(LogSince(*app, logStart), (Lines{fx::ChangesLine(L"d7"), fx::ChangesLine(L"xe2"), fx::ChangesLine(L"xe3"), BackupLine(L"d7"),
                                              Header(kInstall, L"d7"), kInstallStopped}));
    EXPECT_EQ(StatusText(*app), kInstallStopped);
    EXPECT_TRUE(Unchanged(before[L"xe2"], Export(L"xe2")));
    EXPECT_TRUE(Unchanged(before[L"xe3"], Export(L"xe3")));
}

TEST(Install, StopClickDuringTheWaitBeforeAVersion) {
    std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite");
    for (const wchar_t* v : {L"xe2", L"xe3"}) {
        RegisterIde(v);
        MarkCompiled(suite, v);
    }
    const RegExport xe3Before = Export(L"xe3");
    auto app = StartKestrune(suite);
    ASSERT_NO_FATAL_FAILURE(Tick(*app, {L"xe2", L"xe3"}));
    size_t logStart = Log(*app).size();
    ASSERT_NO_FATAL_FAILURE(Begin(*app, kInstall));
    // xe2 is done; xe3 waits before its script.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return StatusIs(*app, Header(kInstall, L"xe3")) &&
                   !app->Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS);
        },
        120000, 10));
    ASSERT_TRUE(app->Control(IDC_INSTALL).Click());

    // The waiting version writes no script and runs nothing: its header,
    // logged when its wait is over, never comes.
    const Lines expected = {fx::ChangesLine(L"xe2"), fx::ChangesLine(L"xe3"), BackupLine(L"xe2"), Header(kInstall, L"xe2"),
                            Success(kInstall, L"xe2"), BackupLine(L"xe3"), kInstallStopped};
    ASSERT_TRUE(WaitUntil([&] { return LogSince(*app, logStart) == expected; }, 10000))
        << testing::PrintToString(LogSince(*app, logStart));
    ASSERT_TRUE(WaitIdle(*app, 10000));
    EXPECT_TRUE(app->NoDialogFor(1000));
    EXPECT_EQ(LogSince(*app, logStart), expected);
    EXPECT_EQ(StatusText(*app), kInstallStopped) << "no completion message after a stop";
    EXPECT_FALSE(FileExists(ToolFile()));
    ExpectInstalled(L"xe2", suite);
    EXPECT_TRUE(Unchanged(xe3Before, Export(L"xe3")));
}
