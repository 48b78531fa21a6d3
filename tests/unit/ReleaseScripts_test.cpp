// The pre-check pieces of the versions built from the release: the list
// values a template install extends (its path-limit check must see what the
// template really adds) and the checks that pass a version over.
#include <gtest/gtest.h>

#include <windows.h>

#include "environment/DelphiVersion.h"
#include "fixtures/lib/Fixtures.h"
#include "jobs/ReleaseScripts.h"
#include "platform/DirectoryEx.h"
#include "base/Text.h"

namespace {

// Keeps what a job logs or shows as status, so that a test can compare it afterwards, and drops
// the other events. Ask answers IDCANCEL, so a job that puts a question is told to cancel and
// never waits for a user.
class Events : public JobEvents {
public:
    std::vector<std::wstring> log, status;
    void Log(const std::wstring& line) override { log.push_back(line); }
    void Status(const std::wstring& text) override { status.push_back(text); }
    void VersionStarted(int) override {}
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDCANCEL; }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override {}
};

std::string Template(const wchar_t* name) { return fx::ProgramTemplate(name); }

class ReleaseScriptsTest : public testing::Test {
protected:
    // The folder name holds the process id, so two test programs running at once do not share it.
    // RegeditEx.exe is copied in because job.bat runs with this folder as its current one. A
    // failed copy is fatal, and gtest then skips the test body.
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        dir = std::wstring(tmp) + L"kst_relscripts_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        wchar_t self[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        ASSERT_TRUE(::CopyFileW((tk::ExtractFilePath(std::wstring(self, n)) + L"RegeditEx.exe").c_str(),
                                (dir + L"RegeditEx.exe").c_str(), FALSE));
    }
    void TearDown() override {
        // The trailing backslash is taken off a copy, because the other paths of the fixture are
        // made by appending to dir.
        std::wstring d = dir;
        DirectoryEx::NoBackSlash(d);
        DirectoryEx::DeletePath(d);
    }

    // The install template filled as the engine fills it, run on an empty registry.
    void RunInstallTemplate(const std::wstring& v, const std::wstring& suite) {
        // The template is read and written back in the same code page, 936, so its Chinese text
        // reaches cmd.exe as the bytes it started with.
        std::wstring text = tk::ToWide(Template(L"rc_Install"), 936);
        ASSERT_FALSE(text.empty());
        // "%3", the suite folder, is missing here because FillScript takes it as an argument of
        // its own.
        const ReplaceList placeholders = {
            {L"%1", DelphiVersion::PackageSuffix(v)},
            {L"%2", DelphiVersion::GetRADStudioNum(DelphiVersion::GetVersionNameEnum(v))},
            {L"%4", L"Win32"}};
        const ReplaceList rewrites = {{L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\", DelphiVersion::ScriptRegistryRoot(v)}};
        text = FillScript(text, v, L"%3", suite, placeholders, rewrites);
        tk::WriteFileBytes(dir + L"job.bat", tk::FromWide(text, 936));
        fx::RunResult r = fx::Run(L"cmd.exe /c job.bat", 180000, dir);
        ASSERT_FALSE(r.timedOut);
    }

    std::wstring dir;
    Events events;
    JobOptions options;
};

// Compares two independent sources: the additions computed for the job, and the registry after the
// real template has run. A change to the template that the computation does not follow fails here.
TEST_F(ReleaseScriptsTest, TemplatePathAdditionsAreWhatTheInstallTemplateAdds) {
    // d7: another registry root, no platform level and its units in the DCP
    // folder; xe2: "Library\Win32". The suite's own "\Win32" stays.
    for (const std::wstring v : {L"d7", L"xe2"}) {
        SCOPED_TRACE(tk::FromWide(v, CP_UTF8));
        const SuiteFolder suite(L"C:\\kt\\Win32 Suite");
        const InstalledIde ide{v, L"C:\\kt\\ide\\bin\\"};
        VersionJob job{ide, suite, options, 1, events, {}, {}, {}};
        const std::vector<PathAddition> additions = TemplatePathAdditions(job);
        ASSERT_EQ(additions.size(), 3u);
        // An ASSERT inside the helper only leaves the helper. Without this wrapper the loop would
        // go on and read values that were never written.
        ASSERT_NO_FATAL_FAILURE(RunInstallTemplate(v, suite.WithoutBackSlash()));
        for (const auto& a : additions) {
            std::wstring joined;
            // Items are joined with ";" between them, so {A, B} gives "A;B". The comparison is for
            // the whole value, so it also fails if something stood there before the template ran.
            for (const auto& item : a.items) joined += (joined.empty() ? L"" : L";") + item;
            std::wstring written;
            ASSERT_TRUE(fx::ReadRegString(fx::Hive::CurrentUser, a.key, a.valueName, written))
                << tk::FromWide(a.key + L" " + a.valueName, CP_UTF8);
            EXPECT_EQ(written, joined) << tk::FromWide(a.valueName, CP_UTF8);
        }
    }
}

// Each added item costs its own length and one ";", here 5 + 5 = 10 characters. 31,989 + 10 =
// 31,999 still fits, while 31,990 + 10 = 32,000 is refused with one log line.
TEST_F(ReleaseScriptsTest, PathValuesFitUpToTheLimit) {
    const SuiteFolder suite(L"C:\\kt\\suite");
    const InstalledIde ide{L"d12", L"C:\\kt\\ide\\bin\\"};
    VersionJob job{ide, suite, options, 1, events, {}, {}, {}};
    const std::wstring key = L"Software\\Embarcadero\\BDS\\23.0\\Library\\Win64";
    const std::vector<PathAddition> additions = {{key, L"Search Path", {L"C:\\a", L"C:\\b"}}};
    // Now 31,990: with ";C:\a;C:\b" it would be exactly 32,000, one too many.
    for (size_t now : {31989u, 31990u}) {
        HKEY k = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                                    nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        const std::wstring value(now, L'x');
        ::RegSetValueExW(k, L"Search Path", 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)((now + 1) * 2));
        ::RegCloseKey(k);
        // Only the log is emptied each round. The status list is kept, so its comparison with the
        // log at the end also shows that the round that fitted reported no status.
        events.log.clear();
        EXPECT_EQ(PathValuesFit(job, additions), now == 31989u);
        EXPECT_EQ(events.log.size(), now == 31989u ? 0u : 1u);
    }
    // The log is not empty here because the refused length is the last one tried; with the two
    // lengths swapped, back() would have no line to return.
    EXPECT_NE(events.log.back().find(L"32000"), std::wstring::npos);
    EXPECT_EQ(events.status, events.log);
}

TEST_F(ReleaseScriptsTest, AVersionWithoutACompilerOrPackagesIsPassedOverByName) {
    const std::wstring bin = dir + L"ide\\bin\\";
    ::CreateDirectoryW((dir + L"ide").c_str(), nullptr);
    ::CreateDirectoryW(bin.c_str(), nullptr);
    const std::wstring suiteRoot = fx::MakeSuiteTree(dir + L"suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}});
    const SuiteFolder suite(suiteRoot);
    // The suite made above has packages for RS29 only, while d13 looks for RS37. The d12 job
    // further down uses the same folders and finds its packages.
    const InstalledIde d13{L"d13", bin};
    VersionJob job{d13, suite, options, 1, events, {}, {}, {}};
    EXPECT_FALSE(HasCompiler(job));
    ASSERT_EQ(events.log.size(), 1u);
    EXPECT_NE(events.log[0].find(L"d13"), std::wstring::npos);
    EXPECT_NE(events.log[0].find(L"DCC32.exe"), std::wstring::npos);
    // An empty file is enough, as the check looks for the compiler's presence and does not run it.
    tk::WriteFileBytes(bin + L"DCC32.exe", "");
    EXPECT_TRUE(HasCompiler(job));

    SuiteRelease release;
    BuildPlan plan;
    EXPECT_FALSE(PlanRelease(job, release, plan));
    EXPECT_EQ(events.log.back(), L"Dev源代码目录中没有d13版本的包文件（*RS37.dpk），此Dev版本不支持Delphi d13，已跳过此版本！");
    const InstalledIde d12{L"d12", bin};
    VersionJob covered{d12, suite, options, 1, events, {}, {}, {}};
    events.log.clear();
    EXPECT_TRUE(PlanRelease(covered, release, plan));
    EXPECT_EQ(release.packages.size(), fx::CurrentPackages().size());
    EXPECT_TRUE(events.log.empty());
}

}  // namespace
