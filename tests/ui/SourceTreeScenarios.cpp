// The check button and the folder button, worked as a person would: a fake
// IDE registered so the program starts, a generated suite tree, and the
// program's log, folder box and dialogs read back from outside.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "base/Text.h"
#include "tests/fixtures/lib/Fixtures.h"
#include "tests/ui/driver/Scenario.h"
#include "tests/ui/driver/UiDriver.h"

namespace {

const std::wstring kPrompt = L"请选择Dev的安装目录...";
const std::wstring kChooseAgain = L"请重新选择Dev的安装目录...";
const std::wstring kDialogTitle = L"请选择要Dev的安装目录";
const std::wstring kStartLine = L"正在进行Dev源代码完整性检查...";
const std::wstring kCopiedLine = L"    复制cxVer.inc文件到每个组件Sources目录下已完成！！";
const std::wstring kCompleteLine = L"    您当前的Dev源代码很完整,请放心使用！。";
const std::wstring kMissing = L"[缺少组件]：";

using Lines = std::vector<std::wstring>;

std::wstring NoSlash(std::wstring s) {
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

std::wstring LastPart(const std::wstring& path) {
    std::wstring s = NoSlash(path);
    return s.substr(s.find_last_of(L'\\') + 1);
}

// The last line of a finished check: the completion line or the count line.
bool IsFinalLine(const std::wstring& line) {
    return line == kCompleteLine || line.rfind(L"您当前的Dev源代码缺少", 0) == 0;
}

class SourceTree : public ::testing::Test {
protected:
    void SetUp() override { ui::RegisterIde(); }

    void TearDown() override {
        if (HasFailure()) ui::SaveScreenshot(ui::BinDir() + L"SourceTreeScenarios-failure.bmp");
    }

    // A suite tree in a folder whose name has a blank and a "+", as the
    // component names do. (Not Chinese letters: Wine here cannot make file
    // names outside ASCII, its Unix locale being absent.) Returns the root
    // with its trailing backslash.
    std::wstring MakeSuite(const fx::SuiteOptions& options = {}) {
        return fx::MakeSuiteTree(L"C:\\kt\\suite\\Dev Source+13", options);
    }

    // Starts the program in `workDir`, which becomes its suite folder when
    // it holds ExpressLibrary.
    void Start(const std::wstring& workDir, ui::LaunchOptions options = {}) {
        app_ = ui::StartKestrune(workDir, options);
        ASSERT_TRUE(app_->Settle());
        baseline_ = Memo();
    }

    ui::Window Control(int id) const { return app_->Control(id); }
    Lines Memo() const { return ui::MemoLines(Control(IDC_LOG)); }
    std::wstring FolderBox() const { return Control(IDC_SUITE_FOLDER).Text(); }

    // The log lines written since start-up.
    Lines NewLines() const {
        Lines all = Memo();
        return Lines(all.begin() + std::min(all.size(), baseline_.size()), all.end());
    }

    // Presses the check button and waits for the check's last line.
    Lines RunCheck() {
        const size_t before = Memo().size();
        EXPECT_TRUE(Control(IDC_CHECK_SOURCES).Click()) << "the check button cannot be pressed";
        Lines added;
        bool done = ui::WaitUntil([&] {
            Lines all = Memo();
            if (all.size() <= before || !IsFinalLine(all.back())) return false;
            added.assign(all.begin() + before, all.end());
            return true;
        });
        EXPECT_TRUE(done) << "the check did not finish; log: " << Dump(Memo());
        EXPECT_TRUE(app_->Settle());
        return added;
    }

    // Presses the check button on a folder that is no suite folder: the
    // message box, answered; the log keeps what it had.
    void ExpectRefusedCheck() {
        const Lines before = Memo();
        ASSERT_TRUE(Control(IDC_CHECK_SOURCES).Click());
        auto box = app_->WaitMessageBox();
        ASSERT_TRUE(box) << "no message box";
        EXPECT_EQ(box->Caption(), L"信息");
        EXPECT_EQ(box->Text(), kChooseAgain);
        EXPECT_EQ(box->Icon(), ui::BoxIcon::Information) << ui::IconName(box->Icon());
        EXPECT_EQ(box->ButtonIds(), std::vector<int>{IDOK});
        ASSERT_TRUE(box->Answer(IDOK));
        ASSERT_TRUE(box->WaitClosed());
        ASSERT_TRUE(app_->Settle());

        EXPECT_EQ(FolderBox(), kPrompt);
        EXPECT_EQ(app_->Focused(), Control(IDC_CHOOSE_FOLDER)) << app_->Focused().Describe();
        EXPECT_EQ(Memo(), before) << "the refused check wrote to the log";
        ExpectIdle();
    }

    void ExpectIdle() const {
        for (int id : {IDC_OPTIONS_GROUP, IDC_VERSION_LIST, IDC_COMPILE, IDC_INSTALL, IDC_UNINSTALL,
                       IDC_CHECK_SOURCES, IDC_CHOOSE_FOLDER})
            EXPECT_TRUE(Control(id).Enabled()) << Control(id).Describe();
    }

    // Opens the folder dialog with the folder button.
    ui::FolderDialogWindow OpenFolderDialog() {
        EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER).Click());
        auto dialog = app_->WaitFolderDialog();
        if (!dialog) throw ui::DriverError("the folder dialog did not open");
        return *dialog;
    }

    static std::string Dump(const Lines& lines) {
        std::string s;
        for (const auto& l : lines) s += "\n  [" + ui::Narrow(l) + "]";
        return s;
    }

    std::unique_ptr<ui::App> app_;
    Lines baseline_;
};

// A process named like the compiler that runs until it is ended: clearing
// the job files ends every compiler, so its fate shows whether they were.
class Compiler {
public:
    Compiler() {
        exe_ = fx::NewTempFolder(L"dcc") + L"DCC32.exe";
        if (!::CopyFileW((fx::FixtureBinDir() + L"bds.exe").c_str(), exe_.c_str(), FALSE))
            throw ui::DriverError("cannot copy the fake program");
        process_.reset(fx::Start(L"\"" + exe_ + L"\""));
    }
    ~Compiler() {
        if (Running()) ::TerminateProcess(process_.get(), 0);
    }
    bool Running() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    bool WaitEnded() const { return ::WaitForSingleObject(process_.get(), ui::kTimeout) == WAIT_OBJECT_0; }

private:
    std::wstring exe_;
    base::UniqueHandle process_;
};

// Wine's folder dialog (Wine 8) fails to select a folder when one of the
// folders on its way has changed since it was last listed (the Unix access
// time older than the change). Listing each one, as any earlier look at them
// would have, lets the dialog find the folder.
std::vector<std::wstring> IncFilesIn(const std::wstring& folder) {
    std::vector<std::wstring> out;
    for (const auto& f : fx::ListFiles(folder, false))
        if (fx::Lower(f).size() > 4 && fx::Lower(f).ends_with(L".inc")) out.push_back(f);
    return out;
}

}  // namespace

// ---- The check button ---------------------------------------------------------

TEST_F(SourceTree, CheckWithoutSuiteFolderAsksForOne) {
    // Started in a folder without ExpressLibrary: no suite folder is known.
    Start(fx::NewTempFolder(L"nosuite"));
    ASSERT_EQ(FolderBox(), kPrompt);
    ExpectRefusedCheck();
}

TEST_F(SourceTree, CompleteTree) {
    const std::wstring root = MakeSuite();
    Start(root);
    ASSERT_EQ(FolderBox(), root);

    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
    std::string rootBytes;
    ASSERT_TRUE(base::ReadFileBytes(root + L"cxVer.inc", rootBytes));
    for (const wchar_t* folder : fx::ComponentFolders()) {
        std::string bytes;
        EXPECT_TRUE(base::ReadFileBytes(root + folder + L"\\Sources\\cxVer.inc", bytes)) << ui::Narrow(folder);
        EXPECT_EQ(bytes, rootBytes) << ui::Narrow(folder);
    }
    EXPECT_EQ(FolderBox(), root);
    ExpectIdle();

    // A second check finds the copies too, and the root's still comes first.
    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
}

TEST_F(SourceTree, TreeMissingThreeFolders) {
    // Left out in another order than the table's.
    const std::wstring root =
        MakeSuite({.omit = {L"XP Theme Manager", L"ExpressBars", L"ExpressGDI+ Library"}});
    Start(root);

    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kMissing + L"ExpressBars", kMissing + L"ExpressGDI+ Library",
                                 kMissing + L"XP Theme Manager", L"您当前的Dev源代码缺少3个组件，请检查！！。"}));
    // The copy made no folder for the missing components.
    EXPECT_FALSE(base::DirectoryExists(root + L"ExpressBars"));
    EXPECT_FALSE(base::DirectoryExists(root + L"XP Theme Manager"));
    ExpectIdle();
}

TEST_F(SourceTree, IncludeFileFromOneSourcesFolderReachesTheOthers) {
    // One component has no Sources folder: it gets nothing and is no fault.
    const std::wstring root = MakeSuite(
        {.omit = {L"ExpressSpellChecker\\Sources"}, .inc = fx::IncPlace::Sources, .incFolder = L"ExpressCore Library"});
    const std::wstring original = root + L"ExpressCore Library\\Sources\\cxVer.inc";
    std::string originalBytes;
    ASSERT_TRUE(base::ReadFileBytes(original, originalBytes));
    ASSERT_FALSE(originalBytes.empty());
    Start(root);

    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(original, bytes));
    EXPECT_EQ(bytes, originalBytes) << "the found file was damaged by the copy onto itself";
    for (const wchar_t* folder : fx::ComponentFolders()) {
        const std::wstring name = folder;
        if (name == L"ExpressSpellChecker") {
            EXPECT_FALSE(base::DirectoryExists(root + name + L"\\Sources"));
            EXPECT_TRUE(IncFilesIn(root + name).empty());
            continue;
        }
        bytes.clear();
        EXPECT_TRUE(base::ReadFileBytes(root + name + L"\\Sources\\cxVer.inc", bytes)) << ui::Narrow(name);
        EXPECT_EQ(bytes, originalBytes) << ui::Narrow(name);
    }
    EXPECT_TRUE(IncFilesIn(root).empty()) << "nothing is copied to the root";
}

TEST_F(SourceTree, WronglyCasedIncludeFileIsNotTaken) {
    const std::wstring root = MakeSuite(
        {.inc = fx::IncPlace::None, .extraFiles = {{L"ExpressCore Library\\Sources\\cxvER.inc", "{$DEFINE WRONG}"}}});
    Start(root);

    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCompleteLine}));
    for (const wchar_t* folder : fx::ComponentFolders()) {
        const std::wstring name = folder;
        const auto incs = IncFilesIn(root + name + L"\\Sources");
        if (name == L"ExpressCore Library")
            EXPECT_EQ(incs, std::vector<std::wstring>{L"cxvER.inc"});
        else
            EXPECT_TRUE(incs.empty()) << ui::Narrow(name);
    }
}

TEST_F(SourceTree, IncludeFileInTheRootWins) {
    const std::wstring root =
        MakeSuite({.inc = fx::IncPlace::None,
                   .extraFiles = {{L"ExpressCore Library\\Sources\\cxVer.inc", "{$DEFINE FROM_CORE}"},
                                  {L"ExpressBars\\Sources\\cxVer.inc", "{$DEFINE FROM_BARS}"},
                                  {L"cxVer.inc", "{$DEFINE FROM_ROOT}"}}});
    Start(root);

    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
    for (const wchar_t* folder : fx::ComponentFolders()) {
        std::string bytes;
        EXPECT_TRUE(base::ReadFileBytes(root + folder + L"\\Sources\\cxVer.inc", bytes)) << ui::Narrow(folder);
        EXPECT_EQ(bytes, "{$DEFINE FROM_ROOT}") << ui::Narrow(folder);
    }
}

TEST_F(SourceTree, ControlsAreDisabledWhileTheCheckRuns) {
    // Enough folders below the root that the search takes a while to walk.
    fx::SuiteOptions options;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 60; ++b)
            options.extraFiles.push_back(
                {L"ExpressBars\\Demos\\D" + std::to_wstring(a) + L"\\S" + std::to_wstring(b) + L"\\readme.txt", "x"});
    const std::wstring root = MakeSuite(options);
    Start(root);
    ExpectIdle();

    const ui::Window group = Control(IDC_OPTIONS_GROUP);
    const std::vector<ui::Window> others = {Control(IDC_VERSION_LIST), Control(IDC_COMPILE),
                                            Control(IDC_INSTALL), Control(IDC_UNINSTALL)};
    const ui::Window check = Control(IDC_CHECK_SOURCES), chooser = Control(IDC_CHOOSE_FOLDER);
    const ui::Window log = Control(IDC_LOG);

    ASSERT_TRUE(check.Click());
    // Window styles are read without asking the busy program, so the state
    // can be seen while the check runs: all disabled together, before the
    // group comes back.
    bool seenBusy = ui::WaitUntil(
        [&] {
            if (group.OwnEnabled()) return false;
            for (const auto& w : others)
                if (w.OwnEnabled()) return false;
            return true;
        },
        ui::kTimeout, 0);
    ASSERT_TRUE(seenBusy) << "the controls were never seen disabled together";
    EXPECT_FALSE(group.OwnEnabled()) << "the check was over too soon to be watched";
    EXPECT_FALSE(check.Enabled());
    EXPECT_FALSE(chooser.Enabled());
    EXPECT_TRUE(log.OwnEnabled()) << "the log stays usable";

    ASSERT_TRUE(ui::WaitUntil([&] { return group.OwnEnabled(); }, 60000)) << "the check never ended";
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(NewLines(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
    ExpectIdle();
}

// ---- The folder button --------------------------------------------------------

TEST_F(SourceTree, CancelledFolderDialogChangesNothing) {
    const std::wstring root = MakeSuite();
    Start(root);
    Compiler compiler;

    auto dialog = OpenFolderDialog();
    EXPECT_EQ(dialog.Title(), kDialogTitle);
    // The window waits for the choice: no operation can start under the dialog.
    EXPECT_FALSE(Control(IDC_COMPILE).Enabled());
    EXPECT_FALSE(Control(IDC_COMPILE).Click());
    dialog.Cancel();
    ASSERT_TRUE(dialog.WaitClosed());
    ASSERT_TRUE(app_->Settle());

    EXPECT_EQ(FolderBox(), root);
    EXPECT_TRUE(compiler.Running()) << "the job files were cleared";
    EXPECT_TRUE(NewLines().empty());
    ExpectIdle();
    // The suite folder is still the one it was.
    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
}

TEST_F(SourceTree, FolderDialogOpensAtTheProgramsFolder) {
    // The program runs from a copy in a folder of its own, which shows that
    // the folder is the program's and not the current one.
    const std::wstring exeDir = ui::MakeFolder(L"C:\\kt\\Kestrune bin");
    ASSERT_TRUE(::CopyFileW((ui::BinDir() + L"Kestrune.exe").c_str(), (exeDir + L"Kestrune.exe").c_str(), FALSE));
    Start(fx::NewTempFolder(L"nosuite"), {.exe = exeDir + L"Kestrune.exe"});
    Compiler compiler;
    ui::ListFoldersOnTheWay(exeDir);

    auto dialog = OpenFolderDialog();
    EXPECT_EQ(dialog.Title(), kDialogTitle);
    // The tree shows the program's own folder selected.
    ASSERT_TRUE(ui::WaitUntil([&] {
        auto path = dialog.SelectedItemPath();
        return !path.empty() && fx::Lower(path.back()) == fx::Lower(LastPart(exeDir));
    })) << "selected: " << Dump(dialog.SelectedItemPath());

    // Taken as it is: the program's folder becomes the suite folder, with
    // its trailing backslash, and the job files are cleared; a compiler of
    // the user's runs on.
    dialog.Ok();
    ASSERT_TRUE(dialog.WaitClosed());
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(fx::Lower(FolderBox()), fx::Lower(exeDir));
    EXPECT_EQ(FolderBox().back(), L'\\');
    EXPECT_TRUE(compiler.Running()) << "the user's DCC32.exe was ended";
    EXPECT_TRUE(NewLines().empty()) << "choosing a folder tests nothing";

    // The program's folder is no suite folder: the check says so and puts
    // the prompt back in the folder box.
    ExpectRefusedCheck();
}

TEST_F(SourceTree, ChosenFolderBecomesTheSuiteFolder) {
    const std::wstring root = MakeSuite();
    Start(fx::NewTempFolder(L"nosuite"));

    ui::ListFoldersOnTheWay(root);
    auto dialog = OpenFolderDialog();
    ASSERT_TRUE(dialog.Select(NoSlash(root))) << "selected: " << Dump(dialog.SelectedItemPath());
    dialog.Ok();
    ASSERT_TRUE(dialog.WaitClosed());
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(FolderBox(), root);
    EXPECT_EQ(RunCheck(), (Lines{kStartLine, kCopiedLine, kCompleteLine}));
    EXPECT_TRUE(base::FileExists(root + L"ExpressBars\\Sources\\cxVer.inc"));

    // A drive root keeps its one backslash.
    dialog = OpenFolderDialog();
    ASSERT_TRUE(dialog.Select(L"C:\\")) << "selected: " << Dump(dialog.SelectedItemPath());
    dialog.Ok();
    ASSERT_TRUE(dialog.WaitClosed());
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(FolderBox(), L"C:\\");
    ExpectRefusedCheck();
}
