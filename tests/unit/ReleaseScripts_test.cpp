// The pre-check pieces of the versions built from the release: the calls a
// template install makes (its checks must see what the template really
// does) and the checks that pass a version over.
#include <gtest/gtest.h>

#include <windows.h>

#include "environment/DelphiVersion.h"
#include "fixtures/lib/Fixtures.h"
#include "jobs/QuietEvents.h"
#include "jobs/ReleaseScripts.h"
#include "jobs/ScriptJob.h"
#include "files/Folders.h"
#include "base/Text.h"

namespace {

// Quiet, but keeping what it was told, and a question answered Cancel.
class Events : public QuietEvents {
public:
    std::vector<std::wstring> log, status;
    void Log(const std::wstring& line) override { log.push_back(line); }
    void Status(const std::wstring& text) override { status.push_back(text); }
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDCANCEL; }
};

std::string Template(const wchar_t* name) { return fx::ProgramTemplate(name); }
std::string U8(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

class ReleaseScriptsTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, tmp);
        dir = std::wstring(tmp) + L"kst_relscripts_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        wchar_t self[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        ASSERT_TRUE(::CopyFileW((base::FolderOf(std::wstring(self, n)) + L"RegeditEx.exe").c_str(),
                                (dir + L"RegeditEx.exe").c_str(), FALSE));
    }
    void TearDown() override {
        std::wstring d = dir;
        Folders::NoBackSlash(d);
        Folders::DeletePath(d);
    }

    static ReplaceList Placeholders(const std::wstring& v) {
        return {{L"%1", DelphiVersion::PackageSuffix(v)},
                {L"%2", DelphiVersion::RegistryKeyNumber(DelphiVersion::GetVersionNameEnum(v))},
                {L"%4", L"Win32"}};
    }
    static ReplaceList Rewrites(const std::wstring& v) {
        return {{L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\", DelphiVersion::ScriptRegistryRoot(v)}};
    }

    // The install template filled as the engine fills it, run on an empty registry.
    void RunInstallTemplate(const std::wstring& v, const std::wstring& suite) {
        std::wstring text = base::ToWide(Template(L"rc_Install"), 936);
        ASSERT_FALSE(text.empty());
        text = FillScript(text, v, L"%3", suite, Placeholders(v), Rewrites(v));
        base::WriteFileBytes(dir + L"job.bat", base::FromWide(text, 936));
        fx::RunResult r = fx::Run(L"cmd.exe /c job.bat", 180000, dir);
        ASSERT_FALSE(r.timedOut);
    }

    std::wstring dir;
    Events events;
    JobOptions options;
};

TEST_F(ReleaseScriptsTest, TemplateCallsPlayedAreWhatTheInstallTemplateDoes) {
    // d7: another registry root, no platform level and its units in the DCP
    // folder; xe2: "Library\Win32". The suite's own "\Win32" stays.
    for (const std::wstring v : {L"d7", L"xe2"}) {
        SCOPED_TRACE(base::FromWide(v, CP_UTF8));
        const SuiteFolder suite(L"C:\\kt\\Win32 Suite");
        const InstalledIde ide{v, L"C:\\kt\\ide\\bin\\"};
        VersionJob job{ide, suite, options, 1, events, {}, {}, {}};
        job.steps.push_back({L"rc_Install", {}});
        job.placeholders = Placeholders(v);
        job.rewrites = Rewrites(v);
        std::vector<reg::RegistryCall> calls;
        std::wstring error;
        ASSERT_TRUE(RegistryStepCalls(job, OperationFor(OperationKind::Install), calls, error)) << U8(error);
        reg::RegistryPicture played;
        for (const auto& call : calls) ASSERT_TRUE(reg::ApplyCall(played, call, error)) << U8(error);
        const std::wstring base = DelphiVersion::RegistryBaseKey(v);
        ASSERT_FALSE(reg::ChangesOf(played, base).Empty());

        ASSERT_NO_FATAL_FAILURE(RunInstallTemplate(v, suite.WithoutBackSlash()));
        EXPECT_TRUE(reg::ReadBack(played, base).empty());
        reg::RegValue search;
        ASSERT_TRUE(played.Read(base + (v == L"d7" ? L"\\Library" : L"\\Library\\Win32"), L"Search Path", search));
        EXPECT_NE(reg::TextOf(search).find(L"C:\\kt\\Win32 Suite\\Library\\"), std::wstring::npos)
            << U8(reg::TextOf(search));
    }
}

TEST_F(ReleaseScriptsTest, PathValuesFitUpToTheLimit) {
    const SuiteFolder suite(L"C:\\kt\\suite");
    const InstalledIde ide{L"d12", L"C:\\kt\\ide\\bin\\"};
    VersionJob job{ide, suite, options, 1, events, {}, {}, {}};
    const std::wstring base = L"Software\\Embarcadero\\BDS\\23.0";
    const std::wstring key = base + L"\\Library\\Win64";
    // Now 31,990: with ";C:\a;C:\b" it would be exactly 32,000, one too many.
    for (size_t now : {31989u, 31990u}) {
        ASSERT_EQ(reg::LiveRegistry().Write(key, L"Search Path", reg::TextValue(std::wstring(now, L'x'))), ERROR_SUCCESS);
        reg::RegistryPicture played;
        std::wstring error;
        for (const wchar_t* item : {L"C:\\a", L"C:\\b"})
            ASSERT_TRUE(reg::ApplyCall(played, {reg::RegistryCall::Add, L"HKEY_CURRENT_USER\\" + key, L"Search Path", item},
                                       error));
        events.log.clear();
        EXPECT_EQ(PathValuesFit(job, reg::ChangesOf(played, base)), now == 31989u);
        EXPECT_EQ(events.log.size(), now == 31989u ? 0u : 1u);
    }
    EXPECT_NE(events.log.back().find(L"32000"), std::wstring::npos);
    EXPECT_EQ(events.status, events.log);
    reg::LiveRegistry().DeleteTree(base);
}

TEST_F(ReleaseScriptsTest, AVersionWithoutACompilerOrPackagesIsPassedOverByName) {
    const std::wstring bin = dir + L"ide\\bin\\";
    ::CreateDirectoryW((dir + L"ide").c_str(), nullptr);
    ::CreateDirectoryW(bin.c_str(), nullptr);
    const std::wstring suiteRoot = fx::MakeSuiteTree(dir + L"suite", {.suffixes = {}, .currentSuffixes = {L"RS29"}});
    const SuiteFolder suite(suiteRoot);
    const InstalledIde d13{L"d13", bin};
    VersionJob job{d13, suite, options, 1, events, {}, {}, {}};
    EXPECT_FALSE(HasCompiler(job));
    ASSERT_EQ(events.log.size(), 1u);
    EXPECT_NE(events.log[0].find(L"d13"), std::wstring::npos);
    EXPECT_NE(events.log[0].find(L"DCC32.exe"), std::wstring::npos);
    base::WriteFileBytes(bin + L"DCC32.exe", "");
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
