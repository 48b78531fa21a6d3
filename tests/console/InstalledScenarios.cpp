// What was installed is what an uninstall or an update takes back: the
// install note, whatever folder is given now; the 64-bit IDE's copies in the
// folder every user shares; what the user had before. Each scenario has a
// fresh prefix; none may delete a file Kestrune did not write or end a
// process it did not start (fx::Bystanders).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixtures/lib/Bystanders.h"
#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/PeWriter.h"
#include "files/Folders.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;

const wchar_t kBystanderFolder[] = L"C:\\kt\\bystander";
const wchar_t kSuiteFolder[] = L"C:\\kt\\suite";

bool Contains(const Lines& lines, const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

// A release of a few component folders, for versions built from it.
fx::SuiteOptions SmallRelease(const std::wstring& suffix) {
    fx::SuiteOptions options;
    options.suffixes = {};
    options.currentSuffixes = {suffix};
    for (const wchar_t* f : fx::ComponentFolders())
        if (std::wstring(f) != L"ExpressCore Library" && std::wstring(f) != L"ExpressLibrary" &&
            std::wstring(f) != L"ExpressGDI+ Library" && std::wstring(f) != L"XP Theme Manager" &&
            std::wstring(f) != L"ExpressCommon Library")
            options.omit.push_back(f);
    return options;
}

// A compile's output as the install reads it, without compiling: each file
// holds its own path; a package is a PE file the IDE would load, named as
// the file; and the record a compile leaves.
void MakeOutput(const std::wstring& suite, const std::wstring& suffix, const fx::SuiteOptions& options, bool win64) {
    for (const auto& file : fx::ExpectedGeneratedFiles(suite + L"\\", suffix, options, true, win64)) {
        fx::CreateFolders(base::FolderOf(file));
        const std::wstring name = file.substr(file.find_last_of(L'\\') + 1);
        if (!fx::Lower(name).ends_with(L".bpl")) {
            base::WriteFileBytes(file, Narrow(file));
            continue;
        }
        const std::string stem = Narrow(name.substr(0, name.size() - 4));
        const fx::FixturePackage p{stem, {stem + ".Unit"}, {}, file.find(L"\\Win64\\") != std::wstring::npos,
                                   stem.rfind("dcl", 0) == 0};
        base::WriteFileBytes(file, fx::PeBytes(fx::PackageSpec(p)));
    }
    for (const fx::IdeVersion& v : fx::IdeVersions())
        if (v.suffix == suffix) fx::RecordAsBuilt(suite, v.name);
}

void PutUserLists(const std::wstring& v) {
    const std::wstring base = fx::Version(v).baseKey;
    ASSERT_TRUE(fx::PutRegText(base + L"\\Environment Variables", L"Path", L"C:\\kt\\tools"));
    ASSERT_TRUE(fx::PutRegText(base + L"\\Library\\Win32", L"Search Path", L"$(BDS)\\lib"));
    ASSERT_TRUE(fx::PutRegText(base + L"\\Library\\Win32", L"Browsing Path", L"$(BDS)\\source\\rtl"));
}

std::vector<std::wstring> KnownPackageFolders(const std::wstring& v, const std::wstring& list = L"Known Packages") {
    std::vector<std::wstring> folders;
    for (const auto& [name, description] : fx::ReadRegStrings(fx::Hive::CurrentUser, std::wstring(fx::Version(v).baseKey) + L"\\" + list))
        folders.push_back(fx::Lower(base::FolderOf(name)));
    return folders;
}

bool Installed(const std::wstring& v) {
    ConsoleRun list = RunKestrune(L"list");
    return Contains(list.outLines, v + L"\t") && Contains(list.outLines, L"已安装 (installed)");
}

// A registry key outside the current user's, for another user of the machine.
bool PutOtherKey(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                 REGSAM view = 0) {
    HKEY k = nullptr;
    if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = ::RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     DWORD((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

}  // namespace

TEST(InstalledRun, UninstallTakesBackWhatWasInstalledWhereverTheFolderIsNow) {
    // Installed from C:\kt\R; the folder then moved: the uninstall given the
    // new place takes back every entry, and says whence the install came.
    const std::wstring from = L"C:\\kt\\R", moved = L"C:\\kt\\R-moved";
    // d7 from its template, d12 from the release.
    fx::SuiteOptions options = SmallRelease(L"RS29");
    options.suffixes = {L"D7"};
    fx::MakeSuiteTree(from, options);
    MakeOutput(from, L"RS29", options, false);
    fx::MakeCompiledOutput(from, L"d7");
    std::map<std::wstring, fx::RegistryExport> before;
    for (const wchar_t* v : {L"d7", L"d12"}) {
        fx::RegisterFakeIde(v);
        fx::PutUserPackage(v, L"C:\\kt\\mine\\MyComponents.bpl");
        before[v] = Export(v);
    }
    PutUserLists(L"d12");
    before[L"d12"] = Export(L"d12");
    fx::Bystanders others({kBystanderFolder, L"C:\\kt\\mine"});

    ConsoleRun install = RunKestrune(L"install --ide d7,d12 --yes --suite \"" + from + L"\"", L"", 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.out << install.err;
    ASSERT_TRUE(Installed(L"d12"));
    ASSERT_TRUE(::MoveFileW(from.c_str(), moved.c_str()));
    others.Watch(moved + L"\\mine.txt", "the user's own file in the suite folder");

    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d7,d12 --yes --suite \"" + moved + L"\"", L"", 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out << uninstall.err;
    for (const wchar_t* v : {L"d7", L"d12"}) {
        SCOPED_TRACE(Narrow(v));
        EXPECT_TRUE(Contains(uninstall.outLines, L"安装记录表明Dev的" + std::wstring(v) + L"版本是从" + from +
                                                     L"安装的，不是所给的" + moved + L"，按安装记录卸载。"))
            << uninstall.out;
        const auto after = Export(v);
        EXPECT_TRUE(Unchanged(before[v], after)) << Narrow(fx::RegistryChanges(before[v], after));
    }
    ConsoleRun list = RunKestrune(L"list");
    EXPECT_FALSE(Contains(list.outLines, L"已安装 (installed)")) << list.out;
    EXPECT_EQ(others.Check(), L"");
}

TEST(InstalledRun, AnUninstallThatWouldLeaveTheSuiteRegisteredSaysSoAndIsNotDone) {
    // The suite's design package registered from elsewhere (another tool),
    // no note: nothing of it is ours, and compile would still refuse.
    const fx::SuiteOptions options = SmallRelease(L"RS29");
    fx::MakeSuiteTree(kSuiteFolder, options);
    fx::RegisterFakeIde(L"d12");
    fx::MarkSuiteInstalled(L"d12", L"C:\\kt\\elsewhere");
    const auto before = Export(L"d12");
    fx::Bystanders others({kBystanderFolder});
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12 --yes", kSuiteFolder, 180000);
    EXPECT_EQ(uninstall.exitCode, 1u) << uninstall.out << uninstall.err;
    EXPECT_TRUE(Contains(uninstall.outLines, L"C:\\kt\\elsewhere\\dclcxLibraryRS29.bpl")) << uninstall.out;
    EXPECT_TRUE(Contains(uninstall.outLines, L"此版本未卸载！")) << uninstall.out;
    EXPECT_TRUE(Unchanged(before, Export(L"d12")));
    EXPECT_EQ(others.Check(), L"");
}

TEST(InstalledRun, UpdateFromANewReleaseTakesTheOldOneAwayAndKeepsItsParts) {
    // 23.2 installed with Win64 from its folder; 24.1's folder lacks one
    // design package. The update without --win64 takes all of 23.2 away,
    // the package the new release lacks too, and installs 24.1 with Win64.
    const std::wstring oldRelease = L"C:\\kt\\dev-23.2", newRelease = L"C:\\kt\\dev-24.1";
    fx::SuiteOptions options = SmallRelease(L"RS29");
    fx::MakeSuiteTree(oldRelease, options);
    MakeOutput(oldRelease, L"RS29", options, true);
    const fx::CurrentPackage* gone = nullptr;
    // A design package of the release that no other package requires.
    for (const auto& p : fx::CurrentPackages()) {
        if (!p.Design() || std::find(options.omit.begin(), options.omit.end(), p.folder) != options.omit.end()) continue;
        const bool needed = std::any_of(fx::CurrentPackages().begin(), fx::CurrentPackages().end(), [&](const auto& o) {
            return std::any_of(o.needs.begin(), o.needs.end(), [&](const std::wstring& n) { return n.rfind(p.base, 0) == 0; });
        });
        if (!needed) gone = &p;
    }
    ASSERT_NE(gone, nullptr);
    fx::SuiteOptions newOptions = options;
    newOptions.omit.push_back(gone->folder + L"\\Packages\\" + gone->base + L"RS29.dpk");
    fx::MakeSuiteTree(newRelease, newOptions);
    fx::RegisterFakeIde(L"d12");
    PutUserLists(L"d12");
    const auto before = Export(L"d12");
    fx::Bystanders others({kBystanderFolder});

    ConsoleRun install = RunKestrune(L"install --ide d12 --win64 --yes --suite \"" + oldRelease + L"\"", L"", 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.out << install.err;
    const std::wstring goneFile = fx::Lower(fx::CurrentBplName(*gone, L"RS29"));

    ConsoleRun update = RunKestrune(L"update --ide d12 --yes --suite \"" + newRelease + L"\"", L"", 230000);
    EXPECT_EQ(update.exitCode, 0u) << update.out << update.err;
    EXPECT_TRUE(Contains(update.outLines, L"个包在Dev源代码目录" + newRelease + L"中已没有（" + fx::CurrentBplName(*gone, L"RS29")))
        << update.out;
    const std::wstring newBpl = fx::Lower(newRelease + L"\\Library\\RS29\\Win32\\BPL\\");
    const auto folders = KnownPackageFolders(L"d12");
    EXPECT_FALSE(folders.empty());
    for (const auto& f : folders) EXPECT_EQ(f, newBpl) << "an entry of the old release stays";
    for (const auto& [name, d] : fx::ReadRegStrings(fx::Hive::CurrentUser, std::wstring(fx::Version(L"d12").baseKey) + L"\\Known Packages"))
        EXPECT_EQ(fx::Lower(base::FileNameOf(name)).find(goneFile), std::wstring::npos) << Narrow(name);
    std::wstring search64;
    fx::ReadRegString(fx::Hive::CurrentUser, std::wstring(fx::Version(L"d12").baseKey) + L"\\Library\\Win64", L"Search Path", search64);
    EXPECT_NE(fx::Lower(search64).find(fx::Lower(newRelease + L"\\Library\\RS29\\Win64\\BPL")), std::wstring::npos)
        << "Win64 dropped: " << Narrow(search64);
    EXPECT_EQ(fx::Lower(search64).find(fx::Lower(oldRelease)), std::wstring::npos) << Narrow(search64);

    // Whatever folder is given, the uninstall then leaves the IDE as it was.
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12 --yes --suite \"" + oldRelease + L"\"", L"", 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out << uninstall.err;
    const auto after = Export(L"d12");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
    EXPECT_FALSE(Installed(L"d12"));
    EXPECT_EQ(others.Check(), L"");
}

namespace {

const std::wstring kSuite = L"C:\\kt\\suite";
const std::wstring kIde64 = L"C:\\users\\Public\\Documents\\Embarcadero\\Studio\\37.0\\Bpl\\Win64\\";
const std::wstring kOtherUser = L"S-1-5-21-0-0-0-1001";

// d13 with its 64-bit IDE and C++Builder, built with both; the user's C++
// include path holds the suite's header folder already.
struct Ide64Setup {
    fx::FakeIde d13;
    std::wstring userInclude;
    std::vector<std::wstring> copies;  // the installed copies' names
};

void SetUpIde64(Ide64Setup& s) {
    fx::MakeSuiteTree(kSuite, SmallRelease(L"RS37"));
    s.d13 = fx::RegisterFakeIde(L"d13", {.ide64 = true, .cppBuilder = true});
    PutUserLists(L"d13");
    s.userInclude = L"$(BDSINCLUDE);" + kSuite + L"\\Library\\RS37\\Win32\\HPP";
    ASSERT_TRUE(fx::PutRegText(std::wstring(fx::Version(L"d13").baseKey) + L"\\C++\\Paths\\Win32", L"IncludePath",
                               s.userInclude));
    ConsoleRun compile = RunKestrune(L"compile --ide d13 --win64 --cpp", kSuite, 200000);
    ASSERT_EQ(compile.exitCode, 0u) << compile.out << compile.err;
}

std::wstring UserInclude() {
    std::wstring include;
    fx::ReadRegString(fx::Hive::CurrentUser, std::wstring(fx::Version(L"d13").baseKey) + L"\\C++\\Paths\\Win32",
                      L"IncludePath", include);
    return include;
}

std::vector<std::wstring> Copies() {
    std::vector<std::wstring> files = fx::ListFiles(kIde64, false);
    std::erase(files, std::wstring(L"not-kestrunes.txt"));
    return files;
}

}  // namespace

TEST(InstalledRun, The64BitIdeCopiesComeBackAndTheUsersOwnItemIsNeitherAddedTwiceNorTaken) {
    Ide64Setup s;
    SetUpIde64(s);
    if (HasFatalFailure()) return;
    const auto before = Export(L"d13");
    fx::Bystanders others({kBystanderFolder, kIde64, kSuite + L"\\Library\\RS37\\Win32\\HPP"});

    ConsoleRun install = RunKestrune(L"install --ide d13 --win64 --cpp --yes", kSuite, 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.out << install.err;
    EXPECT_EQ(UserInclude(), s.userInclude) << "the user's item added a second time";
    const std::vector<std::wstring> copies = Copies();
    ASSERT_FALSE(copies.empty());

    // The copies deleted since: installing again (its parts noted, no
    // options given) copies them again rather than finding nothing to do.
    for (const auto& c : copies) ASSERT_TRUE(::DeleteFileW((kIde64 + c).c_str()));
    const auto installed = Export(L"d13");
    ConsoleRun again = RunKestrune(L"install --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_FALSE(Contains(again.outLines, L"无需修改")) << again.out;
    EXPECT_TRUE(Contains(again.outLines, L"将重新复制")) << again.out;
    EXPECT_EQ(Copies(), copies);
    EXPECT_TRUE(Unchanged(installed, Export(L"d13")));
    for (const auto& c : copies) {
        std::string there, built;
        ASSERT_TRUE(base::ReadFileBytes(kIde64 + c, there));
        ASSERT_TRUE(base::ReadFileBytes(kSuite + L"\\Library\\RS37\\Win64\\BPL\\" + c, built));
        EXPECT_EQ(there, built) << Narrow(c);
    }
    // Now nothing is missing: nothing to do.
    ConsoleRun same = RunKestrune(L"install --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(same.exitCode, 0u) << same.out << same.err;
    EXPECT_TRUE(Contains(same.outLines, L"Dev的d13版本已按相同方式安装，无需修改。")) << same.out;

    // The uninstall leaves the user's item; the restore of the backup it made
    // names the entries whose copies are gone, and an install puts them back.
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out << uninstall.err;
    EXPECT_EQ(UserInclude(), s.userInclude);
    const auto after = Export(L"d13");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
    EXPECT_TRUE(Copies().empty());
    std::wstring backup;
    for (const auto& line : uninstall.outLines)
        if (backup.empty()) backup = fx::BackupNamed(line);
    ASSERT_TRUE(base::FileExists(backup)) << uninstall.out;
    ConsoleRun restore = RunKestrune(L"restore --yes \"" + backup + L"\"");
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_TRUE(Contains(restore.outLines, L"\\Known Packages x64] “" + kIde64)) << restore.out;
    ConsoleRun back = RunKestrune(L"install --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(back.exitCode, 0u) << back.out << back.err;
    EXPECT_EQ(Copies(), copies);
    EXPECT_EQ(others.Check(), L"");
}

TEST(InstalledRun, ACopyAnotherUserMayLoadOrTheUserReplacedStays) {
    Ide64Setup s;
    SetUpIde64(s);
    if (HasFatalFailure()) return;
    const auto before = Export(L"d13");
    fx::Bystanders others({kBystanderFolder, kIde64});
    ConsoleRun install = RunKestrune(L"install --ide d13 --win64 --yes", kSuite, 180000);
    ASSERT_EQ(install.exitCode, 0u) << install.out << install.err;
    const std::vector<std::wstring> copies = Copies();
    ASSERT_FALSE(copies.empty());

    // A second user whose 64-bit IDE lists a package there, and a third
    // whose registry is not loaded: every copy stays, and the uninstall says why.
    const std::wstring otherList = kOtherUser + L"\\Software\\Embarcadero\\BDS\\37.0\\Known Packages x64";
    ASSERT_TRUE(PutOtherKey(HKEY_USERS, otherList, kIde64 + copies.front(), L"Fake package"));
    ConsoleRun kept = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(kept.exitCode, 0u) << kept.out << kept.err;
    EXPECT_TRUE(Contains(kept.outLines, L"为本机所有用户共用，其中的" + std::to_wstring(copies.size()) +
                                            L"个包文件保留未删除：其他用户（" + kOtherUser + L"）的64位IDE仍注册着其中的包"))
        << kept.out;
    EXPECT_EQ(Copies(), copies);
    const auto after = Export(L"d13");
    EXPECT_TRUE(Unchanged(before, after)) << Narrow(fx::RegistryChanges(before, after));
    ASSERT_EQ(::RegDeleteTreeW(HKEY_USERS, kOtherUser.c_str()), ERROR_SUCCESS);

    const std::wstring profile = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-0-0-0-1002";
    ASSERT_TRUE(PutOtherKey(HKEY_LOCAL_MACHINE, profile, L"ProfileImagePath", L"C:\\users\\third", KEY_WOW64_64KEY));
    ASSERT_EQ(RunKestrune(L"install --ide d13 --win64 --yes", kSuite, 180000).exitCode, 0u);
    ConsoleRun unknown = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(unknown.exitCode, 0u) << unknown.out << unknown.err;
    EXPECT_TRUE(Contains(unknown.outLines, L"无法读取其他用户（S-1-5-21-0-0-0-1002）的注册表，不能确定他们是否仍在使用"))
        << unknown.out;
    EXPECT_EQ(Copies(), copies);
    ASSERT_EQ(::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, profile.c_str(), KEY_WOW64_64KEY, 0), ERROR_SUCCESS);

    // Alone on the machine: a copy the user replaced with other bytes stays,
    // named; the others go.
    ASSERT_EQ(RunKestrune(L"install --ide d13 --win64 --yes", kSuite, 180000).exitCode, 0u);
    const std::wstring replaced = kIde64 + copies.back();
    base::WriteFileBytes(replaced, "the user's own build");
    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d13 --yes", kSuite, 180000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.out << uninstall.err;
    EXPECT_TRUE(Contains(uninstall.outLines, replaced + L"已不是本程序安装时复制的文件（内容已改变），保留此文件。"))
        << uninstall.out;
    EXPECT_EQ(Copies(), std::vector<std::wstring>{copies.back()});
    std::string left;
    EXPECT_TRUE(base::ReadFileBytes(replaced, left));
    EXPECT_EQ(left, "the user's own build");
    EXPECT_EQ(others.Check(), L"");
}

// The build comes first: one that fails leaves the registration and every
// file of the tree its IDE loads as they were, says so and exits 1; mended,
// the next update goes through. A version built from the release (its
// compilers write into the staging folder) and one from its template (its
// tree kept while the script rewrites it).
TEST(InstalledRun, AnUpdateWhoseBuildFailsLeavesTheInstalledSuiteAsItWas) {
    const struct {
        const wchar_t* version;
        const wchar_t* folder;  // the suite's
        const wchar_t* tree;    // below it
        const wchar_t* failing;
    } cases[] = {
        {L"d12", L"C:\\kt\\suite", L"\\Library\\RS29\\Win32", L"dxThemeRS29"},
        {L"d7", L"C:\\kt\\suite d7", L"\\Library\\D7", L"dxThemeD7"},
    };
    fx::Bystanders others({kBystanderFolder});
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.version));
        const std::wstring v = c.version, suite = c.folder, tree = suite + c.tree;
        fx::MakeSuiteTree(suite, v == L"d12" ? SmallRelease(L"RS29") : fx::SuiteOptions{});
        const fx::FakeIde ide = fx::RegisterFakeIde(v);
        ConsoleRun compile = RunKestrune(L"compile --ide " + v, suite, 180000);
        ASSERT_EQ(compile.exitCode, 0u) << compile.out << compile.err;
        ASSERT_EQ(RunKestrune(L"install --ide " + v + L" --yes", suite, 180000).exitCode, 0u);
        const auto registry = Export(v);
        const auto files = TreeBytes(tree);
        ASSERT_FALSE(files.empty());

        // New sources, and a package among them that no longer builds.
        for (const wchar_t* folder : {L"ExpressCore Library", L"XP Theme Manager"}) {
            std::vector<std::wstring> pas;
            Folders::FileSearch(suite + L"\\" + folder + L"\\Sources", L"*.pas", pas, false);
            ASSERT_FALSE(pas.empty()) << Narrow(folder);
            std::string text;
            ASSERT_TRUE(base::ReadFileBytes(pas[0], text));
            base::WriteFileBytes(pas[0], text + "\r\n// the new release\r\n");
        }
        fx::SetCompilerControls(ide.binDir, {.fail = c.failing});
        ConsoleRun update = RunKestrune(L"update --ide " + v + L" --yes", suite, 230000);
        EXPECT_EQ(update.exitCode, 1u) << update.out << update.err;
        EXPECT_TRUE(Contains(update.outLines, L"更新：Dev的" + v +
                                                  L"版本没有编译成功，未卸载也未重新安装，仍按原样安装（注册表和IDE加载的文件都未改动）；"
                                                  L"请修正错误后重新运行 Kestrune update --ide " + v + L"。"))
            << update.out;
        EXPECT_FALSE(Contains(update.outLines, L"操作：卸载")) << update.out;
        EXPECT_TRUE(Unchanged(registry, Export(v)));
        EXPECT_TRUE(TreeBytes(tree) == files) << "a file of the installed tree changed";
        EXPECT_TRUE(Installed(v));

        fx::SetCompilerControls(ide.binDir, {});
        ConsoleRun mended = RunKestrune(L"update --ide " + v + L" --yes", suite, 230000);
        EXPECT_EQ(mended.exitCode, 0u) << mended.out << mended.err;
        EXPECT_TRUE(Installed(v));
        EXPECT_FALSE(TreeBytes(tree) == files) << "the new build is not in place";
        EXPECT_FALSE(base::DirectoryExists(tree + L"\\kestrune-staging"));
        EXPECT_FALSE(base::DirectoryExists(tree + L".kestrune-previous"));
    }
    EXPECT_EQ(others.Check(), L"");
}

TEST(InstalledRun, AnUpdateThatWouldDropAPartNamesItAndNeedsYes) {
    // Installed with Win64; the IDE's 64-bit compiler is gone since.
    const fx::SuiteOptions options = SmallRelease(L"RS29");
    fx::MakeSuiteTree(kSuite, options);
    MakeOutput(kSuite, L"RS29", options, true);
    const fx::FakeIde d12 = fx::RegisterFakeIde(L"d12");
    fx::Bystanders others({kBystanderFolder});
    ASSERT_EQ(RunKestrune(L"install --ide d12 --win64 --yes", kSuite, 180000).exitCode, 0u);
    ASSERT_TRUE(::DeleteFileW(d12.dcc64Exe.c_str()));
    const auto installed = Export(L"d12");

    const std::wstring named = L"Dev的d12版本现在安装有64位版本（找不到64位编译器" + d12.binDir + L"dcc64.exe），这次更新将不再包括。";
    ConsoleRun asked = RunKestrune(L"update --ide d12", kSuite, 180000);
    EXPECT_EQ(asked.exitCode, 3u) << asked.out << asked.err;
    EXPECT_TRUE(Contains(base::SplitLines(base::ToWide(asked.out, 936)), named)) << asked.out;
    EXPECT_NE(asked.err.find("--yes"), std::string::npos) << asked.err;
    EXPECT_TRUE(Unchanged(installed, Export(L"d12"))) << "nothing is taken before the answer";

    // Answered, with the old Win64 output gone, the update installs it without.
    fx::RemoveTree(kSuite + L"\\Library\\RS29\\Win64");
    ConsoleRun yes = RunKestrune(L"update --ide d12 --yes", kSuite, 200000);
    EXPECT_EQ(yes.exitCode, 0u) << yes.out << yes.err;
    EXPECT_TRUE(Installed(L"d12"));
    std::wstring search64;
    fx::ReadRegString(fx::Hive::CurrentUser, std::wstring(fx::Version(L"d12").baseKey) + L"\\Library\\Win64",
                      L"Search Path", search64);
    EXPECT_EQ(fx::Lower(search64).find(L"\\library\\rs29\\win64"), std::wstring::npos) << Narrow(search64);
    EXPECT_EQ(others.Check(), L"");
}
