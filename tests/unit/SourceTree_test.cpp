#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "sourcetree/SourceTree.h"
#include "base/Text.h"

namespace fs = std::filesystem;

namespace {

// A private suite root in the temporary folder, removed afterwards; `suite`
// is that folder unless a test says otherwise.
class SuiteTree : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        root_ = fs::path(tmp) / (L"kestrune-st-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        suite.Set(Root());
    }
    void TearDown() override {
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
        if (!base::ReadFileBytes(At(rel), bytes)) return "<missing>";
        return bytes;
    }
    // Every component folder, each with or without its Sources folder.
    void AllComponents(bool withSources) const {
        for (const wchar_t* f : SuiteFolders) Dir(withSources ? std::wstring(f) + L"\\Sources" : std::wstring(f));
    }

    fs::path root_;
    SuiteFolder suite;
    static inline int counter_ = 0;
};

}  // namespace

TEST(SuiteFolderTable, NamesAndOrder) {
    const auto& expected = fx::ComponentFolders();
    ASSERT_EQ(SuiteFolders.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::wstring(SuiteFolders[i]), expected[i]) << "entry " << i + 1;
}

TEST_F(SuiteTree, SuiteFolderValidity) {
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
        SuiteFolder folder(c.devPath);
        EXPECT_EQ(folder.IsValid(), c.valid) << c.what;
        // Set once, normalised once: one trailing backslash.
        if (!c.devPath.empty()) {
            EXPECT_EQ(folder.Path().back(), L'\\') << c.what;
        }
        EXPECT_EQ(folder.WithoutBackSlash().back() == L'\\', false) << c.what;
    }
}

TEST_F(SuiteTree, IncludeFileSearch) {
    // Nothing below the root.
    EXPECT_EQ(FindVersionIncludeFile(suite), L"");

    // Other include files and a name that differs only in letter case are
    // not taken.
    File(L"ExpressLibrary\\Sources\\dxSkins.inc", "a");
    File(L"ExpressCore Library\\Sources\\cxvER.inc", "b");
    File(L"ExpressBars\\Sources\\cxVer.pas", "c");
    EXPECT_EQ(FindVersionIncludeFile(suite), L"");

    // Found in a component's Sources folder, with the root given
    // with or without its trailing backslash.
    File(L"ExpressEditors Library\\Sources\\cxVer.inc", "d");
    const std::wstring inSources = At(L"ExpressEditors Library\\Sources\\cxVer.inc");
    EXPECT_EQ(FindVersionIncludeFile(suite), inSources);
    suite.Set(root_.wstring());
    EXPECT_EQ(FindVersionIncludeFile(suite), inSources);

    // A file directly in the root comes before any in a subfolder.
    File(L"cxVer.inc", "e");
    EXPECT_EQ(FindVersionIncludeFile(suite), At(L"cxVer.inc"));
}

TEST_F(SuiteTree, IncludeFileSearchSkipsHiddenFolders) {
    File(L"Hidden\\cxVer.inc", "h");
    ASSERT_TRUE(::SetFileAttributesW(At(L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(FindVersionIncludeFile(suite), L"");
    File(L"Visible\\Sub\\cxVer.inc", "v");
    EXPECT_EQ(FindVersionIncludeFile(suite), At(L"Visible\\Sub\\cxVer.inc"));
}

TEST_F(SuiteTree, CopyIntoEverySourcesFolder) {
    AllComponents(true);
    // Components without Sources get nothing, and no Sources folder either.
    fs::remove_all(root_ / L"ExpressGDI+ Library" / L"Sources");
    fs::remove_all(root_ / L"XP Theme Manager" / L"Sources");
    // An older copy is replaced.
    File(L"ExpressBars\\Sources\\cxVer.inc", "old");
    File(L"cxVer.inc", "{$DEFINE VER}");

    EXPECT_TRUE(CopyToAllSources(suite, At(L"cxVer.inc")));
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
    suite.Set(root_.wstring());
    EXPECT_TRUE(CopyToAllSources(suite, At(L"ExpressCore Library\\Sources\\cxVer.inc")));
    for (const wchar_t* f : SuiteFolders)
        EXPECT_EQ(Content(std::wstring(f) + L"\\Sources\\cxVer.inc"), text) << f;
}

TEST_F(SuiteTree, CopyKeepsTheSourceFileName) {
    Dir(L"ExpressBars\\Sources");
    Dir(L"ExpressNavBar\\Sources");
    File(L"Elsewhere\\Deep\\MycxVer.inc", "m");
    EXPECT_TRUE(CopyToAllSources(suite, At(L"Elsewhere\\Deep\\MycxVer.inc")));
    EXPECT_EQ(Content(L"ExpressBars\\Sources\\MycxVer.inc"), "m");
    EXPECT_EQ(Content(L"ExpressNavBar\\Sources\\MycxVer.inc"), "m");
    EXPECT_FALSE(fs::exists(root_ / L"ExpressBars" / L"Sources" / L"cxVer.inc"));

    // A source that is gone: every copy is refused, which is no failure.
    EXPECT_TRUE(CopyToAllSources(suite, At(L"gone\\cxVer.inc")));
    EXPECT_FALSE(fs::exists(root_ / L"ExpressBars" / L"Sources" / L"cxVer.inc"));
}

// The check only reports lines.
TEST_F(SuiteTree, CheckReportsMissingFoldersInTableOrder) {
    std::vector<std::wstring> lines;
    auto log = [&](const std::wstring& line) { lines.push_back(line); };

    // Complete: only the folders count, not what they hold.
    AllComponents(false);
    suite.Set(root_.wstring());  // no trailing backslash
    EXPECT_TRUE(CheckComponentFolders(suite, log));
    EXPECT_EQ(suite.Path(), Root());
    EXPECT_EQ(lines, std::vector<std::wstring>{L"    您当前的Dev源代码很完整,请放心使用！。"});

    // Three gone, removed out of table order; a file of a folder's name is no folder.
    lines.clear();
    fs::remove(root_ / L"XP Theme Manager");
    fs::remove(root_ / L"ExpressBars");
    fs::remove(root_ / L"ExpressGDI+ Library");
    File(L"ExpressBars", "not a folder");
    suite.Set(root_.wstring());
    EXPECT_FALSE(CheckComponentFolders(suite, log));
    EXPECT_EQ(suite.Path(), Root());
    const std::vector<std::wstring> expected = {
        L"[缺少组件]：ExpressBars",
        L"[缺少组件]：ExpressGDI+ Library",
        L"[缺少组件]：XP Theme Manager",
        L"您当前的Dev源代码缺少3个组件，请检查！！。",
    };
    EXPECT_EQ(lines, expected);

    // An empty root lacks all 28, ExpressLibrary among them.
    lines.clear();
    suite.Set(At(L"empty\\"));
    Dir(L"empty");
    EXPECT_FALSE(CheckComponentFolders(suite, log));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[11], L"[缺少组件]：ExpressLibrary");
    EXPECT_EQ(lines[28], L"您当前的Dev源代码缺少28个组件，请检查！！。");
}
