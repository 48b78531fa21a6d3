// A compile that remembers, from the command line: the fake compiler's
// trace says which packages were compiled again after each change.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

using namespace cl;

namespace {

const std::wstring kSuite = L"C:\\kt\\suite";

// The packages the compiler was started for since the last look, by name.
std::set<std::wstring> CompiledSince(const fx::FakeIde& ide) {
    std::set<std::wstring> names;
    for (const auto& t : fx::ReadCompilerTrace(ide)) {
        const size_t dpk = fx::Lower(t.commandLine).find(L".dpk");
        if (dpk == std::wstring::npos) continue;
        const size_t slash = t.commandLine.rfind(L'\\', dpk);
        names.insert(t.commandLine.substr(slash + 1, dpk - slash - 1));
    }
    fx::ClearTraces(ide);
    return names;
}

std::wstring Unit(const std::wstring& folder) {
    return kSuite + L"\\" + folder + L"\\Sources\\" + fx::UnitOfFolder(folder) + L".pas";
}

void Rewrite(const std::wstring& file, const std::string& from, const std::string& to) {
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(file, bytes)) << Narrow(file);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << Narrow(file);
    bytes.replace(at, from.size(), to);
    base::WriteFileBytes(file, bytes);
}

// Every file below the folder written again with the same bytes, an hour later.
void TouchAll(const std::wstring& folder) {
    FILETIME later;
    ::GetSystemTimeAsFileTime(&later);
    ULARGE_INTEGER t{{later.dwLowDateTime, later.dwHighDateTime}};
    t.QuadPart += 36000000000ull;
    later = {t.LowPart, t.HighPart};
    for (const auto& rel : fx::ListFiles(folder, true)) {
        const std::wstring file = folder + L"\\" + rel;
        std::string bytes;
        ASSERT_TRUE(base::ReadFileBytes(file, bytes));
        base::WriteFileBytes(file, bytes);
        base::UniqueFile f(::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(f && ::SetFileTime(f.get(), nullptr, nullptr, &later)) << Narrow(file);
    }
}

bool DriveWMappedNow() { return ::GetFileAttributesW(L"w:\\") != INVALID_FILE_ATTRIBUTES; }

bool Has(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ConsoleRun Compile(const std::wstring& args) { return RunKestrune(L"compile " + args, kSuite, 300000); }

// The suite as a user's is before a compile: checked, cxVer.inc in every
// Sources folder. (Without it a unit finds the include only in the unit
// folder, which the copies fill beside the first compiles.)
void Checked() {
    ConsoleRun check = RunKestrune(L"check", kSuite, 120000);
    ASSERT_EQ(check.exitCode, 0u) << check.out << check.err;
}

// The packages that need `base`, however far down, and it.
std::set<std::wstring> WithDependents(const std::wstring& base) {
    std::set<std::wstring> names = {base};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : fx::CurrentPackages())
            for (const auto& n : p.needs)
                if (names.count(n) && names.insert(p.base).second) grew = true;
    }
    std::set<std::wstring> out;
    for (const auto& n : names) out.insert(n + L"RS29");
    return out;
}

std::set<std::wstring> PackagesOf(const std::wstring& folder) {
    std::set<std::wstring> out;
    for (const auto& p : fx::CurrentPackages())
        if (p.folder == folder) out.insert(p.base + L"RS29");
    return out;
}

}  // namespace

TEST(Incremental, ANoOpCompileRunsNoCompilerSameBytesTouchedNeitherAndRebuildRunsThemAll) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    Checked();
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    const size_t packages = fx::CurrentPackages().size();

    ConsoleRun first = Compile(L"--ide d12");
    ASSERT_EQ(first.exitCode, 0u) << first.out << first.err;
    EXPECT_EQ(CompiledSince(d12).size(), packages);

    const std::wstring all = L"d12 32位：" + std::to_wstring(packages) + L"个包中" + std::to_wstring(packages) +
                             L"个无需重新编译";
    ConsoleRun again = Compile(L"--ide d12");
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    EXPECT_TRUE(CompiledSince(d12).empty());
    EXPECT_TRUE(Has(again.outLines, all)) << again.out;
    EXPECT_TRUE(Has(again.outLines, L"Dev 的d12版本已成功编译！！")) << again.out;
    ASSERT_FALSE(again.summary.empty());
    EXPECT_NE(again.summary[0].find(L"已编译 0，最新 " + std::to_wstring(packages) + L"，失败 0，未编译 0"),
              std::wstring::npos)
        << Narrow(again.summary[0]);

    // Every source and package file written again, bytes unchanged, an hour later.
    TouchAll(kSuite + L"\\ExpressCore Library");
    TouchAll(kSuite + L"\\ExpressBars");
    ConsoleRun touched = Compile(L"--ide d12");
    EXPECT_EQ(touched.exitCode, 0u) << touched.err;
    EXPECT_TRUE(CompiledSince(d12).empty());

    // A record whose entries cannot be read is no record: every package again.
    const std::wstring record = kSuite + L"\\Library\\RS29\\Win32\\kestrune-build.record";
    base::WriteFileBytes(record, "E\tWin32/dxCoreRS29\tbuilt\t0\t0\t#00000000\n");
    ConsoleRun unreadable = Compile(L"--ide d12");
    EXPECT_EQ(unreadable.exitCode, 0u) << unreadable.err;
    EXPECT_EQ(CompiledSince(d12).size(), packages);

    // An output deleted by hand: that package alone.
    ASSERT_TRUE(::DeleteFileW((kSuite + L"\\Library\\RS29\\Win32\\BPL\\" + fx::CurrentBplName(*fx::FindCurrentPackage(L"dxTheme"), L"RS29")).c_str()));
    Compile(L"--ide d12");
    EXPECT_EQ(CompiledSince(d12), std::set<std::wstring>{L"dxThemeRS29"});

    for (const wchar_t* rebuild : {L"--rebuild", L"--delete-output"}) {
        ConsoleRun full = Compile(L"--ide d12 " + std::wstring(rebuild));
        EXPECT_EQ(full.exitCode, 0u) << full.err;
        EXPECT_EQ(CompiledSince(d12).size(), packages) << Narrow(rebuild);
        EXPECT_FALSE(Has(full.outLines, all));
    }
}

TEST(Incremental, AUnitChangeRebuildsItsPackagesAndTheirDependentsOnlyWhereADcpChanged) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {L"RS29"};
    // dxFlowChart alone in its folder, and no package needs it: a leaf.
    options.omit = {L"ExpressFlowChart\\Packages\\dcldxFlowChartRS29.dpk"};
    fx::MakeSuiteTree(kSuite, options);
    Checked();
    fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    ConsoleRun first = Compile(L"--ide d12");
    ASSERT_EQ(first.exitCode, 0u) << first.out << first.err;
    const size_t packages = CompiledSince(d12).size();

    // One unit of the leaf: exactly its compiler.
    Rewrite(Unit(L"ExpressFlowChart"), "end.", "procedure Changed;\r\nbegin\r\nend;\r\n\r\nend.");
    ConsoleRun leaf = Compile(L"--ide d12");
    EXPECT_EQ(leaf.exitCode, 0u) << leaf.err;
    EXPECT_EQ(CompiledSince(d12), std::set<std::wstring>{L"dxFlowChartRS29"});
    EXPECT_TRUE(Has(leaf.outLines, L"d12 32位：" + std::to_wstring(packages) + L"个包中" + std::to_wstring(packages - 1) +
                                       L"个无需重新编译"))
        << leaf.out;

    // The root's unit below "implementation": its folder's packages again,
    // their .dcp as they were, so nothing that needs them.
    Rewrite(Unit(L"ExpressCore Library"), "{$R *.dfm}", "{$R *.dfm}\r\n\r\nprocedure Hidden;\r\nbegin\r\nend;");
    ConsoleRun hidden = Compile(L"--ide d12");
    EXPECT_EQ(hidden.exitCode, 0u) << hidden.err;
    EXPECT_EQ(CompiledSince(d12), PackagesOf(L"ExpressCore Library"));

    // Its interface: it and everything that needs it, however far down.
    Rewrite(Unit(L"ExpressCore Library"), "  end;\r\n\r\nimplementation", "    Tag2: Integer;\r\n  end;\r\n\r\nimplementation");
    ConsoleRun root = Compile(L"--ide d12");
    EXPECT_EQ(root.exitCode, 0u) << root.err;
    std::set<std::wstring> expected = WithDependents(L"dxCore");
    for (const auto& p : PackagesOf(L"ExpressCore Library")) expected.insert(p);
    expected.erase(L"dcldxFlowChartRS29");
    EXPECT_EQ(CompiledSince(d12), expected);

    // A failed package is built again the next time; what needs it waited,
    // and its .dcp is as it was (the change was below "implementation").
    fx::SetCompilerControls(d12.binDir, {.fail = L"dxThemeRS29"});
    Rewrite(Unit(L"XP Theme Manager"), "end.", "procedure Changed;\r\nbegin\r\nend;\r\n\r\nend.");
    ConsoleRun failing = Compile(L"--ide d12");
    EXPECT_EQ(failing.exitCode, 1u);
    EXPECT_EQ(CompiledSince(d12), std::set<std::wstring>{L"dxThemeRS29"});
    fx::SetCompilerControls(d12.binDir, {});
    ConsoleRun mended = Compile(L"--ide d12");
    EXPECT_EQ(mended.exitCode, 0u) << mended.err;
    EXPECT_EQ(CompiledSince(d12), std::set<std::wstring>{L"dxThemeRS29"});
    ConsoleRun settled = Compile(L"--ide d12");
    EXPECT_TRUE(CompiledSince(d12).empty());
}

TEST(Incremental, ATemplateVersionIsOneStepSkippedWholeWhenNothingChanged) {
    fx::MakeSuiteTree(kSuite);
    fx::FakeIde d7 = fx::RegisterFakeIde(L"d7");
    ConsoleRun first = Compile(L"--ide d7");
    ASSERT_EQ(first.exitCode, 0u) << first.out << first.err;
    const size_t packages = CompiledSince(d7).size();
    ASSERT_GT(packages, 1u);

    ConsoleRun again = Compile(L"--ide d7");
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    EXPECT_TRUE(CompiledSince(d7).empty());
    EXPECT_TRUE(Has(again.outLines, L"d7 32位：全部包无需重新编译")) << again.out;
    EXPECT_FALSE(DriveWMappedNow());

    TouchAll(kSuite + L"\\ExpressBars");
    Compile(L"--ide d7");
    EXPECT_TRUE(CompiledSince(d7).empty());

    // Any change: the template runs whole, as it always has.
    Rewrite(Unit(L"ExpressBars"), "end.", "procedure Changed;\r\nbegin\r\nend;\r\n\r\nend.");
    ConsoleRun changed = Compile(L"--ide d7");
    EXPECT_EQ(changed.exitCode, 0u) << changed.err;
    EXPECT_EQ(CompiledSince(d7).size(), packages);
    // A compiled file deleted from its tree: the same.
    const std::wstring bpl = fx::OutputTreeFor(kSuite, L"d7").bplDir;
    const std::vector<std::wstring> built = fx::ListFiles(bpl, false);
    ASSERT_FALSE(built.empty());
    ASSERT_TRUE(::DeleteFileW((bpl + L"\\" + built.front()).c_str()));
    Compile(L"--ide d7");
    EXPECT_EQ(CompiledSince(d7).size(), packages);
}
