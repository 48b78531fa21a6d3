// Will the IDE load it: verify and the check at the end of an install, from
// the command line, on a compiled and installed d12 suite.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/Json.h"
#include "fixtures/lib/PeWriter.h"
#include "keptstate/SessionLock.h"
#include "tests/console/ConsoleRun.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;
const std::wstring kSuite = L"C:\\kt\\suite";

// The lines of one stream that hold the mark: results on standard output,
// findings (errors) on standard error.
Lines Marked(const Lines& lines, const wchar_t* mark) {
    Lines out;
    for (const auto& line : lines)
        if (line.find(mark) != std::wstring::npos) out.push_back(line);
    return out;
}

std::wstring LocalAppData(const std::wstring& rest) {
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
    return std::wstring(buf, n) + L"\\Kestrune\\" + rest;
}

// What a run that only reads must leave as it was: the current user's
// settings (the IDEs' and Kestrune's own, its ledger and notes among them),
// the backups and the logs.
struct MachineState {
    fx::RegistryExport software = fx::ExportKey(L"Software\\Embarcadero");
    fx::RegistryExport kestrune = fx::ExportKey(L"Software\\Kestrune");
    std::vector<std::wstring> backups = fx::ListFiles(LocalAppData(L"Backups"));
    std::vector<std::wstring> logs = fx::ListFiles(LocalAppData(L"Logs"));
};

void ExpectSame(const MachineState& before, const MachineState& after) {
    EXPECT_EQ(fx::RegistryChanges(before.software, after.software), L"");
    EXPECT_EQ(fx::RegistryChanges(before.kestrune, after.kestrune), L"");
    EXPECT_EQ(before.backups, after.backups);
    EXPECT_EQ(before.logs, after.logs);
}

TEST(Verify, ACleanInstallHasNoFindingAndVerifyChangesNothingAndFindsWhatIsSeeded) {
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    const fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::PutUserPackage(L"d12", L"C:\\kt\\mine\\MyComponents.bpl");

    ConsoleRun compile = RunKestrune(L"compile --ide d12", kSuite, 300000);
    ASSERT_EQ(compile.exitCode, 0u) << compile.err;
    ConsoleRun install = RunKestrune(L"install --ide d12 --yes", kSuite, 180000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    EXPECT_EQ(Marked(install.outLines, L"IDE将无法加载"), Lines{});

    // Clean: one count line, exit 0; nothing written, also while it runs
    // beside the IDE and beside another Kestrune (it needs no guard, no lock).
    {
        fx::FakeProcess running(d12.binDir, L"bds.exe");
        ASSERT_TRUE(running.Started());
        SessionLock other;
        ASSERT_TRUE(other.TryAcquire());
        const MachineState before;
        ConsoleRun clean = RunKestrune(L"verify --ide d12");
        EXPECT_EQ(clean.exitCode, 0u) << clean.err;
        ASSERT_EQ(Marked(clean.outLines, L"【加载检查】").size(), 1u) << clean.out;
        EXPECT_NE(Marked(clean.outLines, L"【加载检查】")[0].find(L"没有发现问题"), std::wstring::npos);
        EXPECT_EQ(clean.err, "") << clean.err;
        ExpectSame(before, MachineState{});
        EXPECT_TRUE(running.Running());
    }

    // Seeded: the user's package now holds a unit the IDE's vcl holds, and
    // a value the install wrote is taken away by someone else.
    ASSERT_TRUE(::DeleteFileW((L"C:\\kt\\mine\\MyComponents.bpl")));
    fx::FixturePackage broken{"MyComponents", {"Vcl.Forms"}, {{"rtl", "rtl290.bpl"}, {"vcl", "vcl290.bpl"}}, false, true};
    base::WriteFileBytes(L"C:\\kt\\mine\\MyComponents.bpl", fx::PeBytes(fx::PackageSpec(broken)));
    const std::wstring known = std::wstring(fx::Version(L"d12").baseKey) + L"\\Known Packages";
    std::wstring removed;
    for (const auto& [name, data] : fx::ReadRegStrings(fx::Hive::CurrentUser, known))
        if (name.find(L"dcldxCore") != std::wstring::npos) removed = name;
    ASSERT_FALSE(removed.empty());
    base::UniqueKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, known.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, key.put()), ERROR_SUCCESS);
    ASSERT_EQ(::RegDeleteValueW(key.get(), removed.c_str()), ERROR_SUCCESS);

    const MachineState seeded;
    ConsoleRun found = RunKestrune(L"verify --ide d12");
    EXPECT_EQ(found.exitCode, 1u) << found.out;
    // Each finding an error line in the build servers' form on standard
    // error; the counts and the advice on standard output.
    const Lines loads = Marked(found.errLines, L"【加载检查】"), drift = Marked(found.errLines, L"【设置改动】");
    ASSERT_EQ(loads.size(), 1u) << found.err;
    EXPECT_TRUE(loads[0].starts_with(L"MyComponents: error K300: 【加载检查】")) << Narrow(loads[0]);
    EXPECT_TRUE(loads[0].ends_with(L" [d12 Win32 MyComponents]")) << Narrow(loads[0]);
    EXPECT_NE(loads[0].find(L"C:\\kt\\mine\\MyComponents.bpl（用户的包）"), std::wstring::npos);
    EXPECT_NE(loads[0].find(L"It contains unit 'Vcl.Forms'"), std::wstring::npos);
    ASSERT_EQ(drift.size(), 1u) << found.err;
    EXPECT_NE(drift[0].find(removed), std::wstring::npos);
    EXPECT_NE(drift[0].find(L"Kestrune uninstall --ide d12"), std::wstring::npos);
    const Lines counts = Marked(found.outLines, L"【加载检查】"), advice = Marked(found.outLines, L"【设置改动】");
    ASSERT_EQ(counts.size(), 1u) << found.out;
    EXPECT_NE(counts[0].find(L"IDE将无法加载1个包"), std::wstring::npos);
    ASSERT_EQ(advice.size(), 1u) << found.out;
    EXPECT_NE(advice[0].find(L"Kestrune install --ide d12"), std::wstring::npos);
    EXPECT_EQ(Marked(found.outLines, L"error K300"), Lines{});
    ExpectSame(seeded, MachineState{});

    ConsoleRun json = RunKestrune(L"verify --ide d12 --json");
    EXPECT_EQ(json.exitCode, 1u);
    const fx::Json doc = JsonOf(json);
    const fx::Json& findings = doc[L"verify"][L"findings"];
    ASSERT_EQ(findings.items.size(), 2u) << json.out;
    EXPECT_EQ(findings[0][L"kind"].text, L"duplicate-unit");
    EXPECT_EQ(findings[0][L"ide"].text, L"d12");
    EXPECT_EQ(findings[0][L"package"].text, L"C:\\kt\\mine\\MyComponents.bpl");
    EXPECT_EQ(fx::Lower(findings[0][L"found"].text), fx::Lower(d12.binDir + L"vcl290.bpl"));
    EXPECT_EQ(findings[1][L"kind"].text, L"drift");
    EXPECT_EQ(doc[L"verify"][L"ides"][0][L"notLoaded"].number, 1);
    ASSERT_EQ(doc[L"errors"].items.size(), 2u) << json.out;
    EXPECT_EQ(doc[L"errors"][0][L"package"].text, L"MyComponents");
    EXPECT_EQ(doc[L"errors"][0][L"platform"].text, L"Win32");

    // Installed again, the value is back; the install reports what it
    // cannot mend and takes nothing back for it.
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out;
    ConsoleRun again = RunKestrune(L"install --ide d12 --yes", kSuite, 180000);
    EXPECT_EQ(again.exitCode, 1u) << again.out;
    const Lines endLine = Marked(again.outLines, L"IDE将无法加载1个包！");
    ASSERT_EQ(endLine.size(), 1u) << again.out;
    EXPECT_TRUE(endLine[0].starts_with(L"Dev 的d12版本安装结束")) << Narrow(endLine[0]);
    EXPECT_EQ(Marked(again.errLines, L": error K300: d12：C:\\kt\\mine\\MyComponents.bpl").size(), 1u) << again.err;
    std::wstring back;
    EXPECT_TRUE(fx::ReadRegString(fx::Hive::CurrentUser, known, removed, back));
    ConsoleRun after = RunKestrune(L"verify --ide d12");
    EXPECT_EQ(Marked(after.errLines, L"【设置改动】"), Lines{});
}

}  // namespace
