// What stays when the window has closed: each operation's log in a file of
// its own (the newest 50 kept), and the suite folder and options chosen
// last, offered at the next start.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KestruneVersion.h"
#include "app/ControlIds.h"
#include "fixtures/lib/Fixtures.h"
#include "jobs/OperationLogEvents.h"
#include "keptstate/KeptSettings.h"
#include "keptstate/OperationLog.h"
#include "tests/ui/driver/Scenario.h"
#include "base/Text.h"

using namespace ui;

namespace {

using Lines = std::vector<std::wstring>;

const std::wstring kPrompt = L"请选择Dev的安装目录...";

std::string Dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  [" + Narrow(l) + "]";
    return s;
}

// The file's lines after its byte-order mark.
Lines FileLines(const std::wstring& path) {
    std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    Lines lines;
    for (const auto& line : base::SplitLines(base::ToWide(bytes.substr(3), CP_UTF8))) lines.push_back(line);
    return lines;
}

std::wstring NoSlash(std::wstring s) {
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

void Close(std::unique_ptr<App>& app) {
    app->Close();
    ASSERT_TRUE(app->WaitExit()) << "the program did not end";
    app.reset();
}

void Tick(const App& app, int id) {
    Window box = app.Control(id);
    ASSERT_FALSE(box.Checked()) << box.Describe();
    ASSERT_TRUE(box.Click());
    ASSERT_TRUE(WaitUntil([&] { return box.Checked(); })) << box.Describe();
}

class Lasting : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) SaveScreenshot(BinDir() + L"LastingScenarios-failure.bmp");
    }
};

}  // namespace

TEST_F(Lasting, ACompileWritesItsLogFileAndTheNewest50Stay) {
    const fx::FakeIde ide = RegisterIde(L"xe2");
    // A package left out: the compiler's error line is logged too.
    fx::SuiteOptions options;
    options.omit = {L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk"};
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite\\Dev Source", options);
    // The user's log folder, as the program finds it, with the logs of 50
    // earlier runs and a file of the user's own.
    const std::wstring folder = OperationLog::DefaultFolder();
    ASSERT_FALSE(folder.empty());
    MakeFolder(folder);
    for (int i = 0; i < 50; ++i) {
        SYSTEMTIME t{.wYear = 2025, .wMonth = 3, .wDay = 1, .wHour = 10, .wMinute = (WORD)(i / 60), .wSecond = (WORD)(i % 60)};
        WriteBytes(folder + OperationLog::FileName(t, L"安装"), "\xEF\xBB\xBF" "earlier\r\n");
    }
    WriteBytes(folder + L"notes.txt", "mine");
    const Lines before = OperationLog::Files(folder);
    ASSERT_EQ(before.size(), 50u);

    auto app = StartKestrune(suite);
    ASSERT_TRUE(app->Control(IDC_CLEAR_LOG).Click());
    ASSERT_TRUE(WaitUntil([&] { return MemoLines(app->Control(IDC_LOG)).empty(); }));
    ASSERT_TRUE(app->List(IDC_VERSION_LIST).Checked(0));
    ASSERT_TRUE(app->Control(IDC_COMPILE).Click());
    // The run is over when its last line says where its file is.
    Lines shown;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shown = MemoLines(app->Control(IDC_LOG));
            return !shown.empty() && shown.back().rfind(L"本次输出信息", 0) == 0 && app->Control(IDC_COMPILE).Text() == L"编译";
        },
        120000, 100))
        << Dump(shown);

    const Lines after = OperationLog::Files(folder);
    ASSERT_EQ(after.size(), 50u) << Dump(after);
    EXPECT_EQ(std::find(after.begin(), after.end(), before.front()), after.end()) << "the oldest log was not removed";
    EXPECT_TRUE(std::equal(before.begin() + 1, before.end(), after.begin())) << "only the oldest is gone";
    EXPECT_TRUE(FileExists(folder + L"notes.txt")) << "a file of the user's was removed";

    const std::wstring file = after.back();
    EXPECT_NE(file.find(L"-编译.log"), std::wstring::npos) << Narrow(file);
    EXPECT_EQ(shown.back(), OperationLogEvents::WrittenLine(file));
    // The file begins with what ran on what: the program's version, the
    // operation, the options, the suite folder, the IDE with its folder
    // and compiler; a line of "=" ends that head.
    const Lines lines = FileLines(file);
    const auto headEnd = std::find_if(lines.begin(), lines.end(), [](const std::wstring& l) {
        return l.size() > 10 && l.find_first_not_of(L'=') == std::wstring::npos;
    });
    ASSERT_NE(headEnd, lines.end()) << Dump(lines);
    const Lines head(lines.begin(), headEnd);
    auto headHas = [&](std::initializer_list<std::wstring> parts) {
        return std::any_of(head.begin(), head.end(), [&](const std::wstring& l) {
            return std::all_of(parts.begin(), parts.end(), [&](const std::wstring& p) { return l.find(p) != std::wstring::npos; });
        });
    };
    EXPECT_EQ(head.front(), L"==== Kestrune " + std::wstring(KESTRUNE_VERSION_TEXT) + L" ====");
    EXPECT_TRUE(headHas({L"操作：编译"})) << Dump(head);
    EXPECT_TRUE(headHas({L"当出现错误时自动终止=否", L"强制先删除原编译输出=否", L"同时编译64位=否"})) << Dump(head);
    EXPECT_TRUE(headHas({L"Dev源代码目录：" + suite})) << Dump(head);
    EXPECT_TRUE(headHas({L"xe2", ide.binDir, ide.dccExe})) << Dump(head);
    // Then the window's log, line for line, but for the line that says
    // where it is, with what the script and its compilers said before the
    // lines the log took of it; the window shows none of those.
    const Lines logged(shown.begin(), shown.end() - 1);
    // The file ends with the end time and the time taken.
    ASSERT_GT(lines.end() - headEnd, 1) << Dump(lines);
    EXPECT_TRUE(lines.back().starts_with(L"==== 结束于 ") && lines.back().find(L"，用时 ") != std::wstring::npos)
        << Narrow(lines.back());
    const Lines body(headEnd + 1, lines.end() - 1);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.front(), logged.front());
    size_t next = 0;
    for (const auto& line : body)
        if (next < logged.size() && line == logged[next]) ++next;
    EXPECT_EQ(next, logged.size()) << "the window's lines in the file, in order:" << Dump(lines) << "\nshown:" << Dump(shown);
    EXPECT_NE(std::find(body.begin(), body.end(), L"Embarcadero Delphi for Win32 compiler version 23.0"), body.end())
        << Dump(body);
    EXPECT_NE(std::find(body.begin(), body.end(),
                        L"Fatal: F1026 File not found: 'w:\\ExpressCore Library\\Packages\\dcldxCoreRS16.dpk'"),
              body.end())
        << "the compiler's own line, as it wrote it";
    EXPECT_EQ(std::find(shown.begin(), shown.end(), L"Embarcadero Delphi for Win32 compiler version 23.0"), shown.end());
    EXPECT_EQ(fx::WithoutLogFileLines(logged), (Lines{L"正在编译Dev的xe2版本,请稍候...",
                             L"【编译错误】：Fatal: F1026 File not found: '" + suite +
                                 L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk'",
                             L"Dev 的xe2版本编译结束，但有1处错误！！"}));
    // Its summary ends it.
    EXPECT_EQ(fx::SummaryLines(logged).size(), 2u) << Dump(logged);
    EXPECT_EQ(logged.back().rfind(L"合计 1 个版本：", 0), 0u) << Narrow(logged.back());
    Close(app);
}

TEST_F(Lasting, TheChosenFolderAndOptionsComeBackAndAnInvalidFolderIsDropped) {
    RegisterIde(L"xe2");
    const std::wstring suite = fx::MakeSuiteTree(L"C:\\kt\\suite\\Dev Source+13");
    const std::wstring elsewhere = MakeFolder(L"C:\\kt\\elsewhere");

    // The first start knows no suite folder; one is chosen and both options ticked.
    auto app = StartKestrune(MakeFolder(L"C:\\kt\\first"));
    ASSERT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), kPrompt);
    ListFoldersOnTheWay(suite);
    ASSERT_TRUE(app->Control(IDC_CHOOSE_FOLDER).Click());
    auto dialog = app->WaitFolderDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->Select(NoSlash(suite))) << Dump(dialog->SelectedItemPath());
    dialog->Ok();
    ASSERT_TRUE(dialog->WaitClosed());
    ASSERT_TRUE(app->Settle());
    ASSERT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), suite);
    Tick(*app, IDC_STOP_ON_ERROR);
    Tick(*app, IDC_DELETE_OUTPUT);
    Tick(*app, IDC_WIN64);
    ASSERT_TRUE(app->Settle());
    Close(app);

    // From another folder: the folder and the options come back.
    app = StartKestrune(elsewhere);
    EXPECT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), suite);
    EXPECT_TRUE(app->Control(IDC_STOP_ON_ERROR).Checked());
    EXPECT_TRUE(app->Control(IDC_DELETE_OUTPUT).Checked());
    EXPECT_TRUE(app->Control(IDC_WIN64).Checked());
    Close(app);

    // From a suite folder: that folder, as before, and the options as they start.
    const std::wstring other = fx::MakeSuiteTree(L"C:\\kt\\suite\\Other");
    app = StartKestrune(other);
    EXPECT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), other);
    EXPECT_FALSE(app->Control(IDC_STOP_ON_ERROR).Checked());
    EXPECT_FALSE(app->Control(IDC_DELETE_OUTPUT).Checked());
    EXPECT_FALSE(app->Control(IDC_WIN64).Checked());
    Close(app);
    EXPECT_EQ(KeptSettingsStore().Read().suiteFolder, suite) << "a start in a suite folder is no choice";

    // The kept folder is no suite folder any more: dropped without a word.
    ASSERT_TRUE(::MoveFileW((suite + L"ExpressLibrary").c_str(), (suite + L"ExpressLibrary.old").c_str()));
    app = StartKestrune(elsewhere);
    ASSERT_TRUE(app->Settle());
    EXPECT_TRUE(app->Dialogs().empty());
    EXPECT_EQ(app->Control(IDC_SUITE_FOLDER).Text(), kPrompt);
    EXPECT_TRUE(app->Control(IDC_STOP_ON_ERROR).Checked()) << "the options stay";
    Close(app);
    const KeptSettings kept = KeptSettingsStore().Read();
    EXPECT_EQ(kept.suiteFolder, L"");
    EXPECT_TRUE(kept.stopOnError);
    EXPECT_TRUE(kept.deleteBeforeCompile);
    EXPECT_TRUE(kept.win64);
}

TEST_F(Lasting, TheCppBuilderOptionIsOfferedOnlyWithCppBuilderAndKeptWhileItIsNot) {
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12", {.cppBuilder = true});
    const std::wstring elsewhere = MakeFolder(L"C:\\kt\\elsewhere");
    auto app = StartKestrune(elsewhere);
    EXPECT_TRUE(app->Control(IDC_CPP_BUILDER).Enabled());
    Tick(*app, IDC_CPP_BUILDER);
    Tick(*app, IDC_DEBUG_DCU);
    ASSERT_TRUE(app->Settle());
    Close(app);
    KeptSettings kept = KeptSettingsStore().Read();
    EXPECT_TRUE(kept.cppBuilder);
    EXPECT_TRUE(kept.debugDcu);

    // No IDE with C++Builder: not offered, and another option's tick keeps the choice.
    fx::UnregisterFakeIde(d12, true);
    RegisterIde(L"xe2");
    app = StartKestrune(elsewhere);
    EXPECT_FALSE(app->Control(IDC_CPP_BUILDER).Enabled());
    EXPECT_FALSE(app->Control(IDC_CPP_BUILDER).Checked());
    EXPECT_TRUE(app->Control(IDC_DEBUG_DCU).Checked());
    Tick(*app, IDC_STOP_ON_ERROR);
    ASSERT_TRUE(app->Settle());
    Close(app);
    kept = KeptSettingsStore().Read();
    EXPECT_TRUE(kept.cppBuilder);
    EXPECT_TRUE(kept.stopOnError);
}
