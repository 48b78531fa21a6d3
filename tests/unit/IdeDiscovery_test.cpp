/*
 * Checks suite detection, IDE discovery and the ending of running IDEs against state the tests
 * build for themselves: registry keys under HKEY_CURRENT_USER, temporary install folders and
 * started helper processes. The two registry tests clear the vendor trees before each case and
 * again at their end, so a result can only come from the keys of its own case. The process test
 * fills its InstalledIde records by hand and hands them to FindRunningIdes, whose result is what
 * EndRunningIdes acts on.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "environment/IdeDiscovery.h"
#include "environment/IdePlatforms.h"
#include "fixtures/lib/Fixtures.h"
#include "processes/Processes.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Creates the key with its missing parents and adds one value. The package path is the value's
// name, not its data, so the data is the same for each call. A failed ASSERT here leaves only this
// helper; the calling test goes on.
void PutValueName(const std::wstring& key, const std::wstring& name) {
    base::UniqueKey k;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(),
                                nullptr),
              ERROR_SUCCESS);
    const wchar_t data[] = L"Package";
    // The size is in bytes and includes the closing null that REG_SZ data should carry: eight wide
    // characters, 16 bytes.
    ASSERT_EQ(::RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, (const BYTE*)data, sizeof(data)), ERROR_SUCCESS);
}

// Results are ignored because a tree that is not there is a normal case. Registry key names ignore
// case, so the mixed spelling of "SOFTWARE" makes no difference.
void ClearIdeKeys() {
    for (const wchar_t* k : {L"SOFTWARE\\Borland", L"SOFTWARE\\CodeGear", L"Software\\Embarcadero"})
        ::RegDeleteTreeW(HKEY_CURRENT_USER, k);
}

TEST(IsSuiteInstalled, LooksForSuitePackagesInTheFileNamePart) {
    struct Case {
        const wchar_t* version;  // as asked
        const wchar_t* key;      // where the package is registered
        const wchar_t* package;  // value name
        bool expected;
    };
    // The name part must hold "dclcx" or "dcldx", in any case and at any place: myDclCxTools.bpl
    // counts, dclcdx.bpl holds neither. In C:\dclcx\dcldx\other.bpl both stand in folders only, so
    // the answer is false. The number alone does not choose the key: d7 and d2010 both use 7.0,
    // one under Borland\Delphi, the other under CodeGear\BDS.
    const Case cases[] = {
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\Lib\\RS17\\BPL\\dclcxLibraryRS17.bpl", true},
        {L"XE3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\Lib\\RS17\\BPL\\dclcxLibraryRS17.bpl", true},
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\Lib\\DCLDXSKINSRS17.BPL", true},
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\Lib\\myDclCxTools.bpl", true},
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:dcldxCore.bpl", true},  // drive-relative
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\dclcx\\dcldx\\other.bpl", false},
        {L"xe3", L"Software\\Embarcadero\\BDS\\10.0", L"C:\\Lib\\dclcdx.bpl", false},
        {L"xe3", L"Software\\Embarcadero\\BDS\\17.0", L"C:\\Lib\\dclcxLibraryRS17.bpl", false},  // another key
        {L"d7", L"SOFTWARE\\Borland\\Delphi\\7.0", L"C:\\Lib\\D7\\dclcxLibraryD7.bpl", true},
        {L"d2010", L"SOFTWARE\\Borland\\Delphi\\7.0", L"C:\\Lib\\D7\\dclcxLibraryD7.bpl", false},  // same number
        {L"d2010", L"SOFTWARE\\CodeGear\\BDS\\7.0", L"C:\\Lib\\dcldxCoreRS14.bpl", true},
        {L"d2007", L"SOFTWARE\\Borland\\BDS\\5.0", L"C:\\Lib\\dclcxPivotGridRS11.bpl", true},
    };
    for (const auto& c : cases) {
        ClearIdeKeys();
        // An unrelated package goes in beside the one under test, so a false answer for the right
        // key is a judgement on names and not the result of an empty key.
        PutValueName(std::wstring(c.key) + L"\\Known Packages", L"C:\\Other\\dclusr.bpl");
        PutValueName(std::wstring(c.key) + L"\\Known Packages", c.package);
        EXPECT_EQ(IsSuiteInstalled(c.version), c.expected)
            << base::FromWide(c.version, CP_UTF8) << " " << base::FromWide(c.package, CP_UTF8);
    }
    ClearIdeKeys();
    EXPECT_FALSE(IsSuiteInstalled(L"xe2"));  // no key at all
    // Creating the sub-key also creates Known Packages itself, so this second check meets an
    // existing key without values, where the first met no key.
    PutValueName(L"Software\\Embarcadero\\BDS\\9.0\\Known Packages\\dclcxSub", L"x");  // a sub-key counts for nothing
    EXPECT_FALSE(IsSuiteInstalled(L"xe2"));
    ClearIdeKeys();
}

// What an IDE has beside its 32-bit Delphi: the files in its install folder decide.
TEST(FindInstalledIdes, TellsA64BitIdeAndCppBuilderByTheirFiles) {
    struct Case {
        const wchar_t* version;
        const wchar_t* extraFile;  // relative to the install folder; empty: none
        bool has64BitIde, hasCppBuilder;
    };
    // One extra file per case shows which path sets which flag. The pairs matter: bin64\bds.exe
    // counts for d12 but not for d11, and bcc64.exe counts in bin but not in bin64.
    const Case cases[] = {
        {L"d13", L"", false, false},
        {L"d13", L"bin64\\bds.exe", true, false},
        {L"d12", L"bin64\\bds.exe", true, false},
        {L"d11", L"bin64\\bds.exe", false, false},  // no version before 12 has one
        {L"d13", L"bin64\\dcc64.exe", false, false},  // a compiler is no IDE
        {L"d13", L"bin\\bcc32.exe", false, true},
        {L"d12", L"bin\\bcc32c.exe", false, true},
        {L"xe2", L"bin\\bcc64.exe", false, true},
        {L"d13", L"bin\\bcc32.dll", false, false},
        {L"d13", L"bin64\\bcc64.exe", false, false},  // only bin counts
    };
    for (const auto& c : cases) {
        ClearIdeKeys();
        const std::wstring root = fx::NewTempFolder(L"kst_ide");
        fx::FakeIde ide = fx::RegisterFakeIde(c.version, {.installDir = root});
        // An empty string has the null as its first character, so such a case keeps just what
        // RegisterFakeIde set up.
        if (*c.extraFile) {
            const std::wstring file = root + c.extraFile;
            fx::CreateFolders(base::FolderOf(file));
            // The content is three letters and no real program, so the flags have to come from the
            // file being there.
            base::WriteFileBytes(file, "exe");
        }
        std::wstring damaged;
        const std::vector<InstalledIde> found = FindInstalledIdes(damaged);
        // The keys were cleared and one IDE registered, so one entry is due. This is an ASSERT
        // because the lines below read found[0].
        ASSERT_EQ(found.size(), 1u);
        const std::string what = base::FromWide(std::wstring(c.version) + L" " + c.extraFile, CP_UTF8);
        EXPECT_EQ(found[0].has64BitIde, c.has64BitIde) << what;
        EXPECT_EQ(found[0].hasCppBuilder, c.hasCppBuilder) << what;
        // Only the 64-bit IDE shows in the list text: d13 with bin64\bds.exe gives "d13 (64位IDE)",
        // while d13 with bin\bcc32.exe stays "d13".
        EXPECT_EQ(IdeListText(found[0]), std::wstring(c.version) + (c.has64BitIde ? L" (64位IDE)" : L"")) << what;
        // A double-click starts the 32-bit IDE, whatever else is there.
        EXPECT_EQ(base::LowerAscii(IdeExecutable(found[0])), base::LowerAscii(ide.binDir + L"bds.exe")) << what;
    }
    ClearIdeKeys();
}

// Copies of the sleeper helper under the IDE and compiler names.
class FakeProcess : public fx::FakeProcess {
public:
    explicit FakeProcess(const std::wstring& exeName)
        : fx::FakeProcess(fx::NewTempFolder(L"kst_ide"), exeName) {}
};

TEST(IdeProcessGuard, FindsAndEndsOnlyTheGivenIdesByTheirWholePath) {
    // Needs a machine on which no Delphi IDE is running; one that is already open fails the test
    // here.
    EXPECT_FALSE(IsDelphiRunning());
    const std::wstring d7Bin = fx::NewTempFolder(L"kst_d7") + L"bin\\";
    const std::wstring d12Root = fx::NewTempFolder(L"kst_d12");
    const InstalledIde d7{L"d7", d7Bin, false, false, d7Bin + L"delphi32.exe"};
    const InstalledIde d12{L"d12", d12Root + L"bin\\", true, false, d12Root + L"bin\\bds.exe"};
    // Five processes, of which three belong to the two IDEs. Delphi32.EXE differs in case from the
    // path in d7's record, so the match has to ignore case. The bin64 copy has to be found through
    // d12's record, although that record names only the bin folder.
    fx::FakeProcess ide7(d7Bin, L"Delphi32.EXE"), ide12(d12Root + L"bin", L"bds.exe"),
        ide12x64(d12Root + L"bin64", L"bds.exe"), foreign(L"C:\\Foreign", L"bds.exe"),
        dcc(d7Bin, L"DCC32.exe");
    ASSERT_TRUE(ide7.Started() && ide12.Started() && ide12x64.Started() && foreign.Started() && dcc.Started());
    EXPECT_TRUE(IsDelphiRunning());

    // Named by version and path; the foreign copy is no IDE of ours.
    std::vector<RunningIde> running = FindRunningIdes({d7, d12});
    std::vector<std::wstring> seen;
    for (const auto& r : running) seen.push_back(fx::Lower(r.Name()));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::wstring>{fx::Lower(L"Delphi d12（" + d12Root + L"bin64\\bds.exe）"),
                                               fx::Lower(L"Delphi d12（" + d12Root + L"bin\\bds.exe）"),
                                               fx::Lower(L"Delphi d7（" + d7Bin + L"delphi32.exe）")}));

    // Only the versions asked for are ended, each said.
    const std::vector<EndedIde> ended = EndRunningIdes(FindRunningIdes({d7}));
    // Three IDE processes are running, but the list passed in was made for d7 alone, so one entry
    // comes back.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].ended);
    EXPECT_TRUE(ended[0].text.starts_with(L"已结束正在运行的Delphi d7（")) << fx::Lower(ended[0].text);
    EXPECT_TRUE(ide7.EndsWithin(5000));
    EXPECT_TRUE(ide12.Running());
    EXPECT_TRUE(ide12x64.Running());
    // This loop would also pass on an empty list; the two waits below prove that both d12
    // processes ended.
    for (const EndedIde& e : EndRunningIdes(FindRunningIdes({d12}))) EXPECT_TRUE(e.ended);
    EXPECT_TRUE(ide12.EndsWithin(5000));
    EXPECT_TRUE(ide12x64.EndsWithin(5000));
    // A program of an IDE's name elsewhere and a compiler run on.
    EXPECT_TRUE(foreign.Running());
    EXPECT_TRUE(dcc.Running());
    // The foreign bds.exe is still running at this point, so an empty result shows again that the
    // path decides and not the file name.
    EXPECT_TRUE(FindRunningIdes({d7, d12}).empty());
}

}  // namespace
