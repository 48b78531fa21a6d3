#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "sourcetree/SourceTree.h"
#include "toolkit/Text.h"

namespace fs = std::filesystem;

namespace {

// A private suite root in the temporary folder, removed afterwards; DevPath
// points at it (with its trailing backslash) unless a test says otherwise.
class SuiteTree : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        root_ = fs::path(tmp) / (L"kestrune-st-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        DevPath = Root();
    }
    void TearDown() override {
        DevPath.clear();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The root with its trailing backslash.
    std::wstring Root() const { return root_.wstring() + L"\\"; }
    std::wstring At(const std::wstring& rel) const { return Root() + rel; }
    void Dir(const std::wstring& rel) const { fs::create_directories(root_ / rel); }
    void File(const std::wstring& rel, const std::string& content) const {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << content;
    }
    std::string Content(const std::wstring& rel) const {
        std::string bytes;
        if (!tk::ReadFileBytes(At(rel), bytes)) return "<missing>";
        return bytes;
    }
    // Every component folder, each with or without its Sources folder.
    void AllComponents(bool withSources) const {
        for (const wchar_t* f : SuiteFolders) Dir(withSources ? std::wstring(f) + L"\\Sources" : std::wstring(f));
    }

    fs::path root_;
    static inline int counter_ = 0;
};

}  // namespace

TEST(SuiteFolderTable, NamesAndOrder) {
    const std::vector<std::wstring> expected = {
        L"ExpressBars",           L"ExpressCommon Library",  L"ExpressCore Library",    L"ExpressDataController",
        L"ExpressDBTree Suite",   L"ExpressDocking Library", L"ExpressEditors Library", L"ExpressExport Library",
        L"ExpressFlowChart",      L"ExpressGDI+ Library",    L"ExpressLayout Control",  L"ExpressLibrary",
        L"ExpressMemData",        L"ExpressNavBar",          L"ExpressOrgChart",        L"ExpressPageControl",
        L"ExpressPivotGrid",      L"ExpressPrinting System", L"ExpressQuantumGrid",     L"ExpressQuantumTreeList",
        L"ExpressScheduler",      L"ExpressSkins Library",   L"ExpressSpellChecker",    L"ExpressSpreadSheet",
        L"ExpressTile Control",   L"ExpressVerticalGrid",    L"ExpressWizard Control",  L"XP Theme Manager",
    };
    ASSERT_EQ(SuiteFolders.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(SuiteFolders[i], expected[i]) << "entry " << i + 1;
}

TEST_F(SuiteTree, DevPathValidity) {
    // Only ExpressLibrary counts; "ExpressLibrary" as a plain file does not.
    Dir(L"ExpressBars");
    File(L"filelib\\ExpressLibrary", "x");
    Dir(L"good\\ExpressLibrary");
    struct Case {
        const char* what;
        std::wstring devPath;
        bool valid;
    };
    const Case cases[] = {
        {"empty", L"", false},
        {"root without ExpressLibrary", Root(), false},
        {"root without ExpressLibrary, no backslash", root_.wstring(), false},
        {"ExpressLibrary is a file", At(L"filelib\\"), false},
        {"missing root", At(L"nowhere\\"), false},
        {"valid root", At(L"good\\"), true},
        {"valid root, no backslash", At(L"good"), true},
    };
    for (const auto& c : cases) {
        DevPath = c.devPath;
        EXPECT_EQ(IsDevPathValid(), c.valid) << c.what;
        EXPECT_EQ(DevPath, c.devPath) << c.what << ": DevPath must stay as it was";
    }
}

TEST_F(SuiteTree, IncludeFileSearch) {
    // Nothing below the root.
    EXPECT_EQ(FindCxVerInc(), L"");

    // Other include files and a name that differs only in letter case are
    // not taken.
    File(L"ExpressLibrary\\Sources\\dxSkins.inc", "a");
    File(L"ExpressCore Library\\Sources\\cxvER.inc", "b");
    File(L"ExpressBars\\Sources\\cxVer.pas", "c");
    EXPECT_EQ(FindCxVerInc(), L"");

    // Found in a component's Sources folder, with the root as DevPath given
    // with or without its trailing backslash.
    File(L"ExpressEditors Library\\Sources\\cxVer.inc", "d");
    const std::wstring inSources = At(L"ExpressEditors Library\\Sources\\cxVer.inc");
    EXPECT_EQ(FindCxVerInc(), inSources);
    DevPath = root_.wstring();
    EXPECT_EQ(FindCxVerInc(), inSources);

    // A file directly in the root comes before any in a subfolder.
    File(L"cxVer.inc", "e");
    EXPECT_EQ(FindCxVerInc(), At(L"cxVer.inc"));
}

TEST_F(SuiteTree, IncludeFileSearchSkipsHiddenFolders) {
    File(L"Hidden\\cxVer.inc", "h");
    ASSERT_TRUE(::SetFileAttributesW(At(L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(FindCxVerInc(), L"");
    File(L"Visible\\Sub\\cxVer.inc", "v");
    EXPECT_EQ(FindCxVerInc(), At(L"Visible\\Sub\\cxVer.inc"));
}

TEST_F(SuiteTree, CopyIntoEverySourcesFolder) {
    AllComponents(true);
    // Components without Sources get nothing, and no Sources folder either.
    fs::remove_all(root_ / L"ExpressGDI+ Library" / L"Sources");
    fs::remove_all(root_ / L"XP Theme Manager" / L"Sources");
    // An older copy is replaced.
    File(L"ExpressBars\\Sources\\cxVer.inc", "old");
    File(L"cxVer.inc", "{$DEFINE VER}");

    EXPECT_TRUE(CopyToAllSources(At(L"cxVer.inc")));
    for (const wchar_t* f : SuiteFolders) {
        const std::wstring name = f;
        if (name == L"ExpressGDI+ Library" || name == L"XP Theme Manager") {
            EXPECT_FALSE(fs::exists(root_ / name / L"Sources")) << name;
            EXPECT_FALSE(fs::exists(root_ / name / L"cxVer.inc")) << name;
        } else {
            EXPECT_EQ(Content(name + L"\\Sources\\cxVer.inc"), "{$DEFINE VER}") << name;
        }
    }
    EXPECT_EQ(Content(L"cxVer.inc"), "{$DEFINE VER}");
}

TEST_F(SuiteTree, CopyFromOneSourcesFolderKeepsTheOriginal) {
    AllComponents(true);
    const std::string text(70000, 'v');  // larger than one copy buffer
    File(L"ExpressCore Library\\Sources\\cxVer.inc", text);

    // The copy onto itself is refused and must leave the file whole.
    DevPath = root_.wstring();
    EXPECT_TRUE(CopyToAllSources(At(L"ExpressCore Library\\Sources\\cxVer.inc")));
    for (const wchar_t* f : SuiteFolders)
        EXPECT_EQ(Content(std::wstring(f) + L"\\Sources\\cxVer.inc"), text) << f;
}

TEST_F(SuiteTree, CopyKeepsTheSourceFileName) {
    Dir(L"ExpressBars\\Sources");
    Dir(L"ExpressNavBar\\Sources");
    File(L"Elsewhere\\Deep\\MycxVer.inc", "m");
    EXPECT_TRUE(CopyToAllSources(At(L"Elsewhere\\Deep\\MycxVer.inc")));
    EXPECT_EQ(Content(L"ExpressBars\\Sources\\MycxVer.inc"), "m");
    EXPECT_EQ(Content(L"ExpressNavBar\\Sources\\MycxVer.inc"), "m");
    EXPECT_FALSE(fs::exists(root_ / L"ExpressBars" / L"Sources" / L"cxVer.inc"));

    // A source that is gone: every copy is refused, which is no failure.
    EXPECT_TRUE(CopyToAllSources(At(L"gone\\cxVer.inc")));
    EXPECT_FALSE(fs::exists(root_ / L"ExpressBars" / L"Sources" / L"cxVer.inc"));
}

// The check writes to the window's log only: a bare window with its memo
// is all it needs.
TEST_F(SuiteTree, CheckReportsMissingFoldersInTableOrder) {
    TForm1 form;
    form.tk::Form::Create(
        {.className = L"SourceTreeTestForm", .caption = L"", .clientWidth = 200, .clientHeight = 100});
    form.Memo1.Create({.parent = &form, .bounds = {0, 0, 200, 100}, .id = 1});

    // Complete: only the folders count, not what they hold.
    AllComponents(false);
    DevPath = root_.wstring();  // no trailing backslash
    EXPECT_TRUE(form.CheckDevSourcePaths());
    EXPECT_EQ(DevPath, Root());
    EXPECT_EQ(form.Memo1.Lines(), std::vector<std::wstring>{L"    您当前的Dev源代码很完整,请放心使用！。"});

    // Three gone, removed out of table order; a file of a folder's name is no folder.
    form.Memo1.Clear();
    fs::remove(root_ / L"XP Theme Manager");
    fs::remove(root_ / L"ExpressBars");
    fs::remove(root_ / L"ExpressGDI+ Library");
    File(L"ExpressBars", "not a folder");
    DevPath = root_.wstring();
    EXPECT_FALSE(form.CheckDevSourcePaths());
    EXPECT_EQ(DevPath, Root());
    const std::vector<std::wstring> expected = {
        L"[缺少组件]：ExpressBars",
        L"[缺少组件]：ExpressGDI+ Library",
        L"[缺少组件]：XP Theme Manager",
        L"您当前的Dev源代码缺少3个组件，请检查！！。",
    };
    EXPECT_EQ(form.Memo1.Lines(), expected);

    // An empty root lacks all 28, ExpressLibrary among them.
    form.Memo1.Clear();
    DevPath = At(L"empty\\");
    Dir(L"empty");
    EXPECT_FALSE(form.CheckDevSourcePaths());
    auto lines = form.Memo1.Lines();
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[11], L"[缺少组件]：ExpressLibrary");
    EXPECT_EQ(lines[28], L"您当前的Dev源代码缺少28个组件，请检查！！。");
}
