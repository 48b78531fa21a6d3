// The fixtures themselves: the fake compiler as the compile script starts it,
// the subst and xcopy stand-ins, the suite-tree generator and its
// expectations, and the fake IDE registration.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/JsonSchema.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Stops at three characters, so a drive root such as "C:\" keeps its backslash; a bare "C:" would
// mean the current folder of that drive. "C:\S\\" comes out as "C:\S".
std::wstring NoSlash(std::wstring p) {
    while (p.size() > 3 && p.back() == L'\\') p.pop_back();
    return p;
}

// Runs a batch file (written in code page 936, CR LF) with cmd.exe.
fx::RunResult RunBatch(const std::wstring& folder, const std::vector<std::wstring>& lines, DWORD timeoutMs = 120000) {
    std::wstring text;
    for (const auto& l : lines) text += l + L"\r\n";
    // The name is appended as it stands, so folder has to end in a backslash. The same folder is
    // passed on to Run, which makes relative paths in the batch start beside it.
    const std::wstring bat = folder + L"job.bat";
    fx::WriteFile936(bat, text);
    return fx::Run(L"cmd /c \"" + bat + L"\"", timeoutMs, folder);
}

// Compares whole lines, letter case included: "missing=1" is not found in a line "missing=10",
// which a search in the joined text would accept.
bool Contains(const std::vector<std::wstring>& lines, const std::wstring& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Finds the words anywhere and in any letter case, even inside a path or a longer word. A folder
// or unit with "error" in its name would therefore fail a clean run once the compiler prints it.
bool AnyErrorWord(const std::wstring& text) {
    const std::wstring lower = fx::Lower(text);
    return lower.find(L"error") != std::wstring::npos || lower.find(L"fatal") != std::wstring::npos;
}

// Comparing two lists through this set leaves out order, letter case and repeats. Two lists that
// differ only in naming a file twice come out equal, so a test that cares about the number must
// check it apart.
std::set<std::wstring> LowerSet(const std::vector<std::wstring>& v) {
    std::set<std::wstring> s;
    for (const auto& x : v) s.insert(fx::Lower(x));
    return s;
}

// Files below a folder, as full lower-case paths.
std::set<std::wstring> FilesBelow(const std::wstring& folder) {
    std::set<std::wstring> s;
    // ListFiles gives paths relative to folder, and these are joined without a separator, so
    // folder must end in a backslash.
    for (const auto& rel : fx::ListFiles(folder)) s.insert(fx::Lower(folder + rel));
    return s;
}

}  // namespace

// ---- Package table and generator -------------------------------------------

TEST(SuiteTable, GroupsFoldersAndExpectations) {
    const auto& groups = fx::CompileGroups();
    // Stops the test on a short table, because groups[5] and groups[26] are read below without a
    // further check.
    ASSERT_EQ(groups.size(), 29u);
    std::set<std::wstring> groupFolders;
    // The set folds groups that share a folder: 29 groups give 28 folders, as ExpressBars is built
    // twice.
    for (const auto& g : groups) groupFolders.insert(g.folder);
    // Every component folder is built by some group, and no group builds elsewhere.
    EXPECT_EQ(groupFolders, std::set<std::wstring>(fx::ComponentFolders().begin(), fx::ComponentFolders().end()));
    EXPECT_EQ(fx::ComponentFolders().size(), 28u);
    EXPECT_EQ(fx::FormCopyFolders().size(), 26u);
    EXPECT_EQ(fx::ResourceCopyFolders().size(), 28u);
    // The index counts from zero while the comments count groups from one, so this is group 6 and
    // groups[26] is group 27.
    EXPECT_EQ(groups[5].rs19Only.size(), 2u);
    EXPECT_TRUE(groups[5].markerRs19Only);
    // The difference of two is the pair of packages in groups[5].rs19Only, which join the list for
    // the suffix RS19 and not for RS16.
    EXPECT_EQ(fx::PackagesBuilt(L"RS19").size(), fx::PackagesBuilt(L"RS16").size() + 2);
    // Group 27 repeats design packages; the distinct list does not.
    EXPECT_EQ(groups[26].packages.size(), 44u);
    EXPECT_EQ(fx::PackagesOfFolder(L"ExpressPrinting System", L"RS16").size(), 39u);
    // ExpressBars is built by groups 10 and 13.
    EXPECT_EQ(fx::PackagesOfFolder(L"ExpressBars", L"RS16").size(), 14u);

    struct Case {
        const wchar_t* version;
        const wchar_t* unitDir;
        const wchar_t* libDir;
        const wchar_t* bplDir;
    };
    // The rows cover three layouts. For d7 the units and libraries share the DCP folder, d2007 and
    // xe have a DCU folder of their own, and xe2 puts a Win32 level in between. The version name
    // and the folder name differ, as d2007 goes to RS11.
    const Case cases[] = {
        {L"d7", L"C:\\S\\Library\\D7\\DCP", L"C:\\S\\Library\\D7\\DCP", L"C:\\S\\Library\\D7\\BPL"},
        {L"d2007", L"C:\\S\\Library\\RS11\\DCU", L"C:\\S\\Library\\RS11\\DCP", L"C:\\S\\Library\\RS11\\BPL"},
        {L"xe", L"C:\\S\\Library\\RS15\\DCU", L"C:\\S\\Library\\RS15\\DCP", L"C:\\S\\Library\\RS15\\BPL"},
        {L"xe2", L"C:\\S\\Library\\RS16\\Win32\\DCU", L"C:\\S\\Library\\RS16\\Win32\\DCP",
         L"C:\\S\\Library\\RS16\\Win32\\BPL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The root ends in a backslash here and the expected paths hold no doubled one.
        const fx::OutputTree t = fx::OutputTreeFor(L"C:\\S\\", c.version);
        EXPECT_EQ(t.unitDir, c.unitDir);
        EXPECT_EQ(t.libDir, c.libDir);
        EXPECT_EQ(t.bplDir, c.bplDir);
    }
    // A complete tree: three files per distinct package, one unit per built
    // folder, cxVer.inc, 26 forms and 28 resources.
    const size_t packages = fx::PackagesBuilt(L"RS16").size();
    // No tree is made for this test, so these are planned paths, not files found on the disk. The
    // fixed part is 28 + 1 + 26 + 28 = 83, on top of three for each distinct package.
    EXPECT_EQ(fx::ExpectedCompileFiles(L"C:\\S", L"xe2").size(), 3 * packages + 28 + 1 + 26 + 28);
    // Version names are matched in their exact letter case: "xe2" is known, "XE2" throws instead
    // of falling back to some default.
    EXPECT_THROW(fx::Version(L"XE2"), std::runtime_error);
}

TEST(SuiteTree, CompleteTree) {
    // The space in "Dev Suite" makes the paths need quotes wherever they reach a command line. The
    // returned root ends in a backslash, so folder names are appended straight to it.
    const std::wstring root = fx::MakeSuiteTree(fx::NewTempFolder(L"suite") + L"Dev Suite", {});
    for (const wchar_t* folder : fx::ComponentFolders()) {
        SCOPED_TRACE(folder);
        const std::wstring f = root + folder;
        EXPECT_TRUE(base::DirectoryExists(f + L"\\Packages"));
        const std::wstring unit = fx::UnitOfFolder(folder);
        // A form is made in all 28 folders although FormCopyFolders has 26 entries, so the tree
        // also holds forms that no copy line asks for.
        for (const wchar_t* ext : {L".pas", L".dfm", L".res"})
            EXPECT_TRUE(base::FileExists(f + L"\\Sources\\" + unit + ext)) << unit << ext;
        // The package list is asked for anew with each suffix, because it is not the same for all
        // of them: RS19 has packages that the others lack.
        for (const auto& suffix : fx::PackageSuffixes())
            for (const auto& p : fx::PackagesOfFolder(folder, suffix))
                EXPECT_TRUE(base::FileExists(f + L"\\Packages\\" + p + suffix + L".dpk")) << p << suffix;
    }
    EXPECT_TRUE(base::FileExists(root + L"cxVer.inc"));
    EXPECT_TRUE(base::FileExists(root + L"ExpressDataController\\Packages\\dxFireDACServerModeRS19.dpk"));
    EXPECT_FALSE(base::FileExists(root + L"ExpressDataController\\Packages\\dxFireDACServerModeRS18.dpk"));
    // The generator's own plan and the disk agree.
    std::vector<std::wstring> planned;
    // An entry that ends in a backslash stands for a folder. ListFiles returns files alone, so
    // folders are left out before the two sets are compared; equality then catches a stray file as
    // well as a lacking one.
    for (const auto& e : fx::SuiteEntries({}))
        if (e.back() != L'\\') planned.push_back(e);
    EXPECT_EQ(LowerSet(fx::ListFiles(root)), LowerSet(planned));
    fx::RemoveTree(root);
}

TEST(SuiteTree, PartialTreeAndIncludePlace) {
    fx::SuiteOptions o;
    o.suffixes = {L"RS16"};
    // Three kinds of omission: a whole component folder, one subfolder given in another letter
    // case, and a single package file. The checks below expect each to take away just its own
    // part, so ExpressBars keeps its Packages folder.
    o.omit = {L"ExpressLibrary", L"expressbars\\sources", L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk"};
    o.inc = fx::IncPlace::Sources;
    o.incFolder = L"ExpressSkins Library";
    o.extraFiles = {{L"ExpressQuantumGrid\\Sources\\cxGridExtra.pas", "unit cxGridExtra;\r\nend.\r\n"}};
    const std::wstring root = fx::MakeSuiteTree(fx::NewTempFolder(L"suite"), o);

    EXPECT_FALSE(base::DirectoryExists(root + L"ExpressLibrary"));
    EXPECT_TRUE(base::DirectoryExists(root + L"ExpressBars\\Packages"));
    EXPECT_FALSE(base::DirectoryExists(root + L"ExpressBars\\Sources"));
    EXPECT_TRUE(base::FileExists(root + L"ExpressCore Library\\Packages\\dxCoreRS16.dpk"));
    EXPECT_FALSE(base::FileExists(root + L"ExpressCore Library\\Packages\\dcldxCoreRS16.dpk"));
    // This one is absent because of o.suffixes, not o.omit: with RS16 as the only suffix, no D7
    // package is generated.
    EXPECT_FALSE(base::FileExists(root + L"ExpressCore Library\\Packages\\dxCoreD7.dpk"));
    EXPECT_FALSE(base::FileExists(root + L"cxVer.inc"));
    EXPECT_TRUE(base::FileExists(root + L"ExpressSkins Library\\Sources\\cxVer.inc"));
    EXPECT_TRUE(base::FileExists(root + L"ExpressQuantumGrid\\Sources\\cxGridExtra.pas"));

    // Expectations follow the omissions: no ExpressLibrary packages, no
    // ExpressBars forms or units, no cxVer.inc copy; the extra unit compiles.
    const auto expected = LowerSet(fx::ExpectedCompileFiles(root, L"xe2", o));
    const fx::OutputTree t = fx::OutputTreeFor(root, L"xe2");
    // The set holds lower-case paths, so the path asked for is lowered too; without that, a path
    // with a capital letter would never be found and the EXPECT_FALSE checks would prove nothing.
    auto has = [&](const std::wstring& p) { return expected.count(fx::Lower(p)) > 0; };
    EXPECT_FALSE(has(t.bplDir + L"\\cxLibraryRS16.bpl"));
    EXPECT_FALSE(has(t.bplDir + L"\\dcldxCoreRS16.bpl"));
    EXPECT_TRUE(has(t.bplDir + L"\\dxCoreRS16.bpl"));
    // Leaving out the Sources folder does not take away the packages: the .dpk is still there and
    // its .bpl is still expected, while the unit and the form below are not.
    EXPECT_TRUE(has(t.bplDir + L"\\dxBarRS16.bpl"));
    EXPECT_FALSE(has(t.libDir + L"\\dxBar.dcu"));
    EXPECT_FALSE(has(t.unitDir + L"\\dxBar.dfm"));
    // The copy line takes cxVer.inc from the root of the suite. Here it lies in a Sources folder
    // instead, so nothing brings it to the unit folder.
    EXPECT_FALSE(has(t.unitDir + L"\\cxVer.inc"));
    EXPECT_TRUE(has(t.libDir + L"\\cxGridExtra.dcu"));
    fx::RemoveTree(root);
}

// ---- Fake compiler -----------------------------------------------------

TEST(FakeCompiler, BuildsAPackageAsTheScriptStartsItAndFailsOnAMissingOne) {
    fx::SuiteOptions o;
    o.suffixes = {L"RS16"};
    const std::wstring work = fx::NewTempFolder(L"dcc");
    const std::wstring root = fx::MakeSuiteTree(work + L"Dev Suite", o);
    const fx::FakeIde ide = fx::RegisterFakeIde(L"xe2");
    // The trace is counted further down, so starts noted by an earlier test with this IDE must be
    // gone first.
    fx::ClearTraces(ide);
    const fx::OutputTree t = fx::OutputTreeFor(root, L"xe2");
    const std::wstring src = root + L"ExpressCore Library\\Sources";
    // %dcc32% stands without quotes because its value already carries them. The unit and resource
    // switches get the path in quotes, as it contains spaces.
    auto line = [&](const std::wstring& package) {
        return L"%dcc32% \"" + root + L"ExpressCore Library\\Packages\\" + package + L"\" -B -U\"" + src + L"\" -R\"" +
               src + L"\" %CompilerOptions%";
    };
    // The order of the set lines matters: cmd expands %SearchPath% and the others at the moment
    // CompilerOptions is set, so they must have values by then. Each value includes its quotes,
    // which turns -U%SearchPath% into one argument despite the space in "Dev Suite". The echo of
    // %errorlevel% is a line of its own, since cmd expands a line before running it.
    const fx::RunResult r = RunBatch(
        work, {L"@echo off", L"set dcc32=\"" + ide.dccExe + L"\"", L"set SearchPath=\"" + t.unitDir + L"\"",
               L"set LibOutPath=\"" + t.libDir + L"\"", L"set BplOutPath=\"" + t.bplDir + L"\"",
               L"set CompilerOptions=-$L+ -$D+ -$C+ -$Y+ -U%SearchPath% -R%SearchPath% -N0%LibOutPath% "
               L"-NH%LibOutPath% -NO%LibOutPath% -NB%LibOutPath% -LE%BplOutPath% -LN%LibOutPath% "
               L"-NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee",
               line(L"dxCoreRS16.dpk"), L"echo good=%errorlevel%", line(L"dxMissingRS16.dpk"),
               L"echo missing=%errorlevel%"});
    ASSERT_FALSE(r.timedOut);

    // The good package: banner, progress, its files, and no error word.
    const size_t cut = r.text.find(L"good=");
    // The text is cut here because the second package prints "Fatal" on purpose. The error-word
    // check must see the output of the first package alone.
    ASSERT_NE(cut, std::wstring::npos) << r.text;
    EXPECT_FALSE(AnyErrorWord(r.text.substr(0, cut))) << r.text;
    EXPECT_TRUE(Contains(r.lines, L"Embarcadero Delphi for Win32 compiler version 23.0")) << r.text;
    const std::wstring unit = fx::ReadFile936(src + L"\\dxCore.pas");
    // The progress line ends in the unit's number of lines. It is counted from the generated file,
    // so the check holds when the generator's unit text changes.
    const auto unitLines = std::count(unit.begin(), unit.end(), L'\n');
    EXPECT_TRUE(Contains(r.lines, src + L"\\dxCore.pas(" + std::to_wstring(unitLines) + L")")) << r.text;
    EXPECT_TRUE(Contains(r.lines, L"good=0"));
    EXPECT_TRUE(base::FileExists(t.bplDir + L"\\dxCoreRS16.bpl"));
    EXPECT_TRUE(base::FileExists(t.libDir + L"\\dxCoreRS16.dcp"));
    EXPECT_TRUE(base::FileExists(t.libDir + L"\\dxCoreRS16.bpi"));
    EXPECT_TRUE(base::FileExists(t.libDir + L"\\dxCore.dcu"));
    // The -N0 switch sends the compiled unit to the library folder, and nothing may be left beside
    // the source.
    EXPECT_FALSE(base::FileExists(src + L"\\dxCore.dcu"));

    // The missing one: the fatal line and exit code 1, no files.
    EXPECT_TRUE(Contains(r.lines, L"Fatal: F1026 File not found: '" + root +
                                      L"ExpressCore Library\\Packages\\dxMissingRS16.dpk'"))
        << r.text;
    EXPECT_TRUE(Contains(r.lines, L"missing=1"));
    EXPECT_FALSE(base::FileExists(t.bplDir + L"\\dxMissingRS16.bpl"));

    // Both starts are traced with their command lines and working folder.
    const auto trace = fx::ReadCompilerTrace(ide);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[0].commandLine.find(L"dxCoreRS16.dpk\" -B -U\"" + src + L"\""), std::wstring::npos);
    EXPECT_NE(trace[1].commandLine.find(L"dxMissingRS16.dpk"), std::wstring::npos);
    // A current folder may be reported with or without its last backslash and in other letter
    // case, so both sides are brought to one form.
    EXPECT_EQ(fx::Lower(NoSlash(trace[0].currentDir)), fx::Lower(NoSlash(work)));
    fx::RemoveTree(work);
}

TEST(FakeCompiler, StrictWhereTheRealOneIs) {
    const std::wstring work = fx::NewTempFolder(L"strict");
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d12");
    ASSERT_TRUE(base::FileExists(ide.dcc64Exe));
    fx::ClearTraces(ide);
    // Only pkg ends in a backslash, as file names are appended to it. The other three are put in
    // quotes on a command line, where a backslash right before the closing quote would escape that
    // quote and run the arguments together.
    const std::wstring pkg = work + L"pkg\\", dcp = work + L"dcp", bpl = work + L"bpl", other = work + L"other";
    fx::CreateFolders(pkg);
    auto write = [&](const std::wstring& name, const std::wstring& text) { fx::WriteFile936(pkg + name + L".dpk", text); };
    write(L"dxBaseRS29", L"package dxBaseRS29;\r\n{$RUNONLY}\r\nrequires\r\n  rtl,\r\n  vcl;\r\nend.\r\n");
    write(L"dxTopRS29", L"package dxTopRS29;\r\n{$RUNONLY}\r\n{$LIBSUFFIX AUTO}\r\nrequires\r\n  rtl, { dxNotThis, }\r\n"
                        L"  dxBaseRS29,\r\n  dxOtherRS29;\r\nend.\r\n");
    write(L"dclTopRS29", L"package dclTopRS29;\r\n{$DESIGNONLY}\r\nrequires\r\n  designide,\r\n  dxTopRS29;\r\nend.\r\n");
    fx::CreateFolders(other);
    // All builds share the dcp folder, so what one build writes there can satisfy the requires
    // clause of a later one. The folder other is the second place where a .dcp can be found.
    auto build = [&](const std::wstring& exe, const std::wstring& name) {
        return fx::Run(L"\"" + exe + L"\" \"" + pkg + name + L".dpk\" -B -LE\"" + bpl + L"\" -LN\"" + dcp + L"\" -U\"" +
                           other + L"\"",
                       30000);
    };
    struct Step {
        bool win64;
        const wchar_t* package;
        DWORD exitCode;
        const wchar_t* lastLine;  // null: a summary line, no error
    };
    const Step steps[] = {
        // Nothing of dxBase built yet: the real compiler's fatal error, with the line of the clause.
        {false, L"dxTopRS29", 1, L"dxTopRS29.dpk(6) Fatal: E2202 Required package 'dxBaseRS29' not found"},
        {false, L"dxBaseRS29", 0, nullptr},
        // dxOther is not built either; its .dcp in a -U folder counts as found.
        {false, L"dxTopRS29", 1, L"dxTopRS29.dpk(7) Fatal: E2202 Required package 'dxOtherRS29' not found"},
        {false, L"dclTopRS29", 1, L"dclTopRS29.dpk(5) Fatal: E2202 Required package 'dxTopRS29' not found"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.package);
        const fx::RunResult r = build(st.win64 ? ide.dcc64Exe : ide.dccExe, st.package);
        EXPECT_EQ(r.exitCode, st.exitCode) << r.text;
        // Must stop the test here, since back() on an empty list is undefined.
        ASSERT_FALSE(r.lines.empty());
        if (st.lastLine) {
            EXPECT_EQ(r.lines.back(), pkg + st.lastLine);
            EXPECT_FALSE(base::FileExists(bpl + L"\\" + st.package + L".bpl"));
        } else {
            EXPECT_FALSE(AnyErrorWord(r.text)) << r.text;
        }
    }
    // The three bytes are no real package file; for the fake compiler it is enough that the file
    // is there.
    base::WriteFileBytes(other + L"\\dxOtherRS29.dcp", "dcp");
    EXPECT_EQ(build(ide.dccExe, L"dxTopRS29").exitCode, 0u);
    EXPECT_TRUE(base::FileExists(bpl + L"\\dxTopRS29290.bpl"));  // {$LIBSUFFIX AUTO}: the package version
    // The suffix goes on the .bpl alone. The .dcp keeps the package's own name, which is the name
    // that dclTop's requires clause looks for in the next build.
    EXPECT_TRUE(base::FileExists(dcp + L"\\dxTopRS29.dcp"));
    EXPECT_EQ(build(ide.dccExe, L"dclTopRS29").exitCode, 0u);

    // As dcc64: the Win64 banner, its own trace, and no designide.
    const fx::RunResult r64 = build(ide.dcc64Exe, L"dclTopRS29");
    EXPECT_EQ(r64.exitCode, 1u);
    EXPECT_TRUE(Contains(r64.lines, L"Embarcadero Delphi for Win64 compiler version 36.0")) << r64.text;
    EXPECT_EQ(r64.lines.back(), pkg + L"dclTopRS29.dpk(4) Fatal: E2202 Required package 'designide' not found");
    EXPECT_EQ(build(ide.dcc64Exe, L"dxBaseRS29").exitCode, 0u);
    EXPECT_EQ(fx::ReadCompiler64Trace(ide).size(), 2u);
    // Four starts in the table and two after it make six; the two dcc64 starts are in the other
    // trace and must not be counted here.
    EXPECT_EQ(fx::ReadCompilerTrace(ide).size(), 6u);

    // An edition without a command-line compiler.
    fx::UnregisterFakeIde(ide, true);
    fx::FakeIdeOptions none;
    none.hive = fx::Hive::LocalMachine;
    none.withCompiler = false;
    const fx::FakeIde bare = fx::RegisterFakeIde(L"d13", none);
    std::wstring app;
    // The key and the IDE program are both present while the two compilers are not, so a
    // registered version does not by itself mean that it can compile.
    EXPECT_TRUE(fx::ReadRegString(fx::Hive::LocalMachine, L"Software\\Embarcadero\\BDS\\37.0", L"App", app));
    EXPECT_TRUE(base::FileExists(bare.ideExe));
    EXPECT_FALSE(base::FileExists(bare.dccExe));
    EXPECT_FALSE(base::FileExists(bare.dcc64Exe));
    fx::UnregisterFakeIde(bare, true);
    fx::RemoveTree(work);
}

TEST(FakeCompiler, CppFilesAndThe64BitIdesDesignide) {
    const std::wstring work = fx::NewTempFolder(L"cpp");
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d13", {.installDir = work + L"ide", .ide64 = true});
    ASSERT_TRUE(base::FileExists(ide.ide64Exe));
    const std::wstring pkg = work + L"pkg\\", out = work + L"out\\";
    fx::CreateFolders(pkg);
    // The contains clause has its three forms: a unit with a path into another folder, one with a
    // plain file name, and one without "in". Each must give a header named after the unit.
    fx::WriteFile936(pkg + L"dclTopRS37.dpk", L"package dclTopRS37;\r\n{$DESIGNONLY}\r\nrequires\r\n  designide;\r\n"
                                              L"contains\r\n  dxTopReg in '..\\Sources\\dxTopReg.pas',\r\n"
                                              L"  dxTopEditors in 'dxTopEditors.pas', dxTopInfo;\r\nend.\r\n");
    auto build = [&](const std::wstring& exe, const std::wstring& platform, const std::wstring& extra) {
        // Each platform gets its own output folder, so the checks that a Win32 folder is absent
        // cannot be upset by what the Win64 build wrote.
        const std::wstring o = out + platform + L"\\";
        return fx::Run(L"\"" + exe + L"\" \"" + pkg + L"dclTopRS37.dpk\" -B -LE\"" + o + L"bpl\" -LN\"" + o + L"dcp\" -N0\"" +
                           o + L"dcp\" " + extra,
                       30000);
    };
    // With the 64-bit IDE beside bin, dcc64 has designide; -JL writes every C++ file.
    const std::wstring w64 = out + L"Win64\\";
    fx::RunResult r = build(ide.dcc64Exe, L"Win64",
                            L"-JL -NH\"" + w64 + L"hpp\" -NB\"" + w64 + L"bpi\" -NO\"" + w64 + L"lib\"");
    EXPECT_EQ(r.exitCode, 0u) << r.text;
    EXPECT_FALSE(AnyErrorWord(r.text)) << r.text;
    for (const wchar_t* f : {L"bpl\\dclTopRS37.bpl", L"dcp\\dclTopRS37.dcp", L"bpi\\dclTopRS37.bpi",
                                  L"lib\\dclTopRS37.lib", L"hpp\\dxTopReg.hpp", L"hpp\\dxTopEditors.hpp",
                                  L"hpp\\dxTopInfo.hpp"})
        EXPECT_TRUE(base::FileExists(w64 + f)) << base::FromWide(f, CP_UTF8);
    // A header of this name would mean that the folder part of '..\Sources\dxTopReg.pas' had been
    // read as a unit.
    EXPECT_FALSE(base::FileExists(w64 + L"hpp\\Sources.hpp"));
    // Without -JL: no header and no .lib.
    r = build(ide.dccExe, L"Win32", L"-NH\"" + out + L"Win32\\hpp\" -NO\"" + out + L"Win32\\lib\"");
    EXPECT_EQ(r.exitCode, 0u) << r.text;
    // The switches name these folders, yet without -JL they are not even made, which is a stricter
    // check than looking for the files in them.
    EXPECT_FALSE(base::DirectoryExists(out + L"Win32\\hpp"));
    EXPECT_FALSE(base::DirectoryExists(out + L"Win32\\lib"));
    // Where the 64-bit IDE is gone, so is dcc64's designide.
    ASSERT_TRUE(::DeleteFileW(ide.ide64Exe.c_str()));
    // The compiler is the same program as in the first build, which succeeded; the one thing taken
    // away is the 64-bit IDE's program file.
    r = build(ide.dcc64Exe, L"Win64", L"");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.lines.back(), pkg + L"dclTopRS37.dpk(4) Fatal: E2202 Required package 'designide' not found");
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(work);
}

TEST(FakeCompiler, DelayAndHangControls) {
    const std::wstring work = fx::NewTempFolder(L"controls");
    fx::SuiteOptions o;
    o.suffixes = {L"RS17"};
    const std::wstring root = fx::MakeSuiteTree(work + L"S", o);
    const fx::FakeIde ide = fx::RegisterFakeIde(L"xe3", {fx::Hive::CurrentUser, work + L"IDE", true});
    const std::wstring command = L"\"" + ide.dccExe + L"\" \"" + root +
                                 L"ExpressBars\\Packages\\dxBarRS17.dpk\" -B -LE\"" + work + L"out\"";

    // A delay holds the package's output back, then the build finishes.
    fx::SetCompilerControls(ide.binDir, {3000, false});
    base::UniqueHandle delayed(fx::Start(command));
    ASSERT_TRUE(delayed);
    // The wait of 500 ms ends well inside the delay of 3000, so the process must still be running
    // and the .bpl not yet written. The second wait leaves ample room beyond the delay for a slow
    // machine.
    EXPECT_EQ(::WaitForSingleObject(delayed.get(), 500), (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(base::FileExists(work + L"out\\dxBarRS17.bpl"));
    EXPECT_EQ(::WaitForSingleObject(delayed.get(), 15000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(base::FileExists(work + L"out\\dxBarRS17.bpl"));

    // Hang: runs until ended, and writes nothing.
    ::DeleteFileW((work + L"out\\dxBarRS17.bpl").c_str());
    fx::SetCompilerControls(ide.binDir, {0, true});
    base::UniqueHandle hung(fx::Start(command));
    ASSERT_TRUE(hung);
    EXPECT_EQ(::WaitForSingleObject(hung.get(), 1500), (DWORD)WAIT_TIMEOUT);
    // The search goes by program name, so any other dcc32.exe running at this moment would spoil
    // the count. The next line ends it under another letter case, which must match as well.
    EXPECT_EQ(fx::FindProcesses(L"dcc32.exe").size(), 1u);
    EXPECT_EQ(fx::EndProcesses(L"DCC32.exe"), 1);
    // Waiting on the handle makes sure the process is really gone before its output folder is
    // looked at.
    EXPECT_EQ(::WaitForSingleObject(hung.get(), 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_FALSE(base::FileExists(work + L"out\\dxBarRS17.bpl"));
    // The run that was ended by force is counted too, so the trace must be written at the start of
    // a run and not at its end.
    EXPECT_EQ(fx::ReadCompilerTrace(ide).size(), 2u);

    // Default controls remove the ini file, so later starts from this folder are neither delayed
    // nor hung.
    fx::SetCompilerControls(ide.binDir, {});
    EXPECT_FALSE(base::FileExists(ide.binDir + L"DCC32.ini"));
    fx::UnregisterFakeIde(ide, true);
    fx::RemoveTree(work);
}

// ---- Stand-ins ---------------------------------------------------------

TEST(SubstStandIn, MapsListsRefusesAndUnmaps) {
    const std::wstring work = fx::NewTempFolder(L"subst");
    const std::wstring a = work + L"Suite A", b = work + L"Suite B";
    fx::CreateFolders(a);
    fx::CreateFolders(b);
    base::WriteFileBytes(a + L"\\marker.txt", "A");
    auto subst = [](const std::wstring& args) { return fx::Run(L"cmd /c subst " + args, 30000); };

    // The mapping is visible outside the command that made it, as the checks below rely on. W:
    // must therefore be free when this test starts, and other work that uses the letter cannot run
    // beside it.
    fx::RunResult r = subst(L"w: \"" + a + L"\"");
    EXPECT_EQ(r.exitCode, 0u) << r.text;
    EXPECT_TRUE(r.lines.empty()) << r.text;
    // The drive is there as soon as the command has returned.
    const DWORD attrs = ::GetFileAttributesW(L"W:\\");
    // This has to stop the test: INVALID_FILE_ATTRIBUTES has all bits set, so the directory check
    // on the next line would pass for a drive that does not exist.
    ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(base::FileExists(L"w:\\marker.txt"));
    EXPECT_TRUE(fx::SameFolder(L"w:\\", a));
    EXPECT_FALSE(fx::SameFolder(L"w:\\", b));

    r = subst(L"");
    EXPECT_TRUE(Contains(r.lines, L"W:\\: => " + a)) << r.text;

    struct Refusal {
        std::wstring args, message;
    };
    // The rows refuse, in turn, a letter already mapped, a real drive, a missing folder, a name of
    // two letters, the unmapping of a letter that is not mapped, and a letter with nothing after
    // it. The messages give the letter in upper case, however it was typed.
    const Refusal refusals[] = {
        {L"w: \"" + b + L"\"", L"Drive already SUBSTed"},
        {L"C: \"" + b + L"\"", L"Invalid parameter - C:"},
        {L"v: \"" + work + L"nope\"", L"Path not found - " + work + L"nope"},
        {L"ww: \"" + b + L"\"", L"Invalid parameter - WW:"},
        {L"v: /d", L"Invalid parameter - V:"},
        {L"v:", L"Incorrect number of parameters - V:"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.args);
        r = subst(c.args);
        EXPECT_EQ(r.exitCode, 1u);
        // The whole output is compared, so a refusal must print its one message and nothing else.
        EXPECT_EQ(r.lines, std::vector<std::wstring>{c.message});
    }
    EXPECT_TRUE(fx::SameFolder(L"w:\\", a));  // a refused mapping changes nothing

    r = subst(L"w: /D");
    EXPECT_EQ(r.exitCode, 0u) << r.text;
    EXPECT_EQ(::GetFileAttributesW(L"W:\\"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(Contains(subst(L"").lines, L"W:\\: => " + a));
    r = subst(L"w: /d");
    EXPECT_EQ(r.lines, std::vector<std::wstring>{L"Invalid parameter - W:"});

    // Mapping again after the unmap works, here to the other folder.
    EXPECT_EQ(subst(L"w: \"" + b + L"\"").exitCode, 0u);
    EXPECT_TRUE(fx::SameFolder(L"w:\\", b));
    // The drive is released before its folder is deleted; otherwise W: would stay behind, pointing
    // at nothing, for the tests that follow.
    EXPECT_EQ(subst(L"w: /d").exitCode, 0u);
    fx::RemoveTree(work);
}

TEST(XcopyStandIn, CopiesASingleFileAndWildcardSets) {
    const std::wstring work = fx::NewTempFolder(L"xcopy");
    const std::wstring src = work + L"src dir\\";
    for (const wchar_t* f : {L"cxVer.inc", L"a.dfm", L"b.dfm", L"c.res", L"sub\\d.dfm", L"sub\\deeper\\e.dfm"}) {
        // The names hold subfolders, so each file's parent is made first: "sub\deeper\e.dfm" needs
        // "src dir\sub\deeper".
        fx::CreateFolders(base::FolderOf(src + f));
        base::WriteFileBytes(src + f, base::FromWide(f, CP_UTF8));
    }
    fx::CreateFolders(src + L"empty");
    fx::CreateFolders(work + L"existing");

    struct Case {
        std::wstring args;
        std::wstring dest;                   // relative to work
        std::vector<std::wstring> files;     // expected below dest
        std::vector<std::wstring> lastLines; // the output's last lines
        DWORD exitCode;
    };
    // The rows are a single file into an existing folder, a wildcard with /e into nested folders
    // not yet made, the same wildcard without /e, and a pattern that matches nothing. With /e the
    // count is four, two of them from subfolders; without it only the two top files are copied. No
    // match gives exit code 4.
    const Case cases[] = {
        {L"/y /e \"" + src + L"cxVer.inc\" \"" + work + L"existing\"", L"existing", {L"cxVer.inc"},
         {src + L"cxVer.inc", L"1 File(s) copied"}, 0},
        {L"/y /e \"" + src + L"*.dfm\" \"" + work + L"new\\deep\" ", L"new\\deep",
         {L"a.dfm", L"b.dfm", L"sub\\d.dfm", L"sub\\deeper\\e.dfm"},
         {src + L"sub\\deeper\\e.dfm", L"4 File(s) copied"}, 0},
        {L"/y \"" + src + L"*.dfm\" \"" + work + L"flat\"", L"flat", {L"a.dfm", L"b.dfm"}, {L"2 File(s) copied"}, 0},
        {L"/y /e \"" + src + L"*.zzz\" \"" + work + L"none\"", L"none", {},
         {L"File not found - *.zzz", L"0 File(s) copied"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const fx::RunResult r = fx::Run(L"cmd /c xcopy " + c.args, 30000);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.text;
        // Guards the next line, where end() minus the expected number of lines would otherwise
        // point before the beginning of a short output.
        ASSERT_GE(r.lines.size(), c.lastLines.size()) << r.text;
        EXPECT_EQ(std::vector<std::wstring>(r.lines.end() - c.lastLines.size(), r.lines.end()), c.lastLines)
            << r.text;
        EXPECT_EQ(LowerSet(fx::ListFiles(work + c.dest)), LowerSet(c.files));
    }
    // /e also makes the empty subfolder of a wildcard copy.
    EXPECT_TRUE(base::DirectoryExists(work + L"new\\deep\\empty"));
    EXPECT_FALSE(base::DirectoryExists(work + L"flat\\sub"));

    // /y overwrites without asking.
    base::WriteFileBytes(src + L"a.dfm", "changed");
    EXPECT_EQ(fx::Run(L"cmd /c xcopy /y \"" + src + L"a.dfm\" \"" + work + L"flat\"", 30000).exitCode, 0u);
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(work + L"flat\\a.dfm", bytes));
    EXPECT_EQ(bytes, "changed");
    fx::RemoveTree(work);
}

// ---- The fixtures together: a whole compile -----------------------------

// A compile script built from the package table in the script's own form
// (mapped drive, quoted switch values, the copy lines) gives exactly the
// output files that ExpectedCompileFiles predicts.
TEST(FixturesTogether, WholeCompileGivesTheExpectedFiles) {
    const std::wstring version = L"xe5";
    const fx::IdeVersion& v = fx::Version(version);
    const std::wstring work = fx::NewTempFolder(L"whole");
    fx::SuiteOptions o;
    o.suffixes = {v.suffix};
    const std::wstring root = fx::MakeSuiteTree(work + L"Dev Suite", o);
    const fx::FakeIde ide = fx::RegisterFakeIde(version);
    fx::ClearTraces(ide);

    // All output paths go through the mapped drive, so they exist only between the subst line and
    // the unmapping at the end of the script.
    const std::wstring lib = std::wstring(L"w:\\Library\\") + v.suffix + L"\\Win32";
    // The drive is mapped before md runs, as the folders lie on it, and CompilerOptions is set
    // after the three paths, whose values it takes over at once. The quotes are part of the
    // values, so md and xcopy can use them as they are.
    std::vector<std::wstring> s = {
        L"@echo off", L"set dcc32=\"" + ide.dccExe + L"\"", L"subst w: \"" + NoSlash(root) + L"\"",
        L"set SearchPath=\"" + lib + L"\\DCU\"", L"set LibOutPath=\"" + lib + L"\\DCP\"",
        L"set BplOutPath=\"" + lib + L"\\BPL\"", L"md %SearchPath%", L"md %LibOutPath%", L"md %BplOutPath%",
        L"set CompilerOptions=-$L+ -$D+ -U%SearchPath% -R%SearchPath% -N0%LibOutPath% -NB%LibOutPath% "
        L"-LE%BplOutPath% -LN%LibOutPath% -NSWinApi;System;Vcl"};
    for (const auto& g : fx::CompileGroups()) {
        // The title line holds Chinese text, which survives because RunBatch writes the file in
        // code page 936.
        s.push_back(std::wstring(L"echo             编译") + g.title);
        std::vector<const wchar_t*> packages = g.packages;
        // These packages are added without looking at the suffix, so the test works only with a
        // version that has them. With another suffix the generator makes no such .dpk, and the
        // compiler would report a missing file.
        packages.insert(packages.end(), g.rs19Only.begin(), g.rs19Only.end());
        const std::wstring f = g.folder;
        for (const wchar_t* p : packages)
            s.push_back(L"%dcc32% \"w:\\" + f + L"\\Packages\\" + p + v.suffix + L".dpk\" -B -U\"w:\\" + f +
                        L"\\Sources\" -R\"w:\\" + f + L"\\Sources\" %CompilerOptions%");
    }
    s.push_back(L"xcopy /y /e \"w:\\cxVer.inc\" %SearchPath%");
    for (const wchar_t* f : fx::FormCopyFolders())
        s.push_back(L"xcopy /y /e \"w:\\" + std::wstring(f) + L"\\Sources\\*.dfm\" %SearchPath% ");
    for (const wchar_t* f : fx::ResourceCopyFolders())
        s.push_back(L"xcopy /y /e \"w:\\" + std::wstring(f) + L"\\Sources\\*.res\" %SearchPath%");
    // Must stay the last line, since every compile and copy before it reads or writes through w:.
    s.push_back(L"subst w: /d");

    // Twice the default time, as one batch starts the compiler for every package line and then
    // makes 1 + 26 + 28 = 55 copies.
    const fx::RunResult r = RunBatch(work, s, 240000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_FALSE(AnyErrorWord(r.text)) << r.text;
    // Each copy line finds exactly one file, because a Sources folder holds one form and one
    // resource. A line that found none would report 0 and lower the count below 55.
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), L"1 File(s) copied"), 1 + 26 + 28);
    EXPECT_EQ(::GetFileAttributesW(L"W:\\"), INVALID_FILE_ATTRIBUTES);
    // The files were written through w:, which is gone by now, so they are looked up under the
    // real root, the same one the expected paths are built from.
    EXPECT_EQ(FilesBelow(root + L"Library\\"), LowerSet(fx::ExpectedCompileFiles(root, version)));
    size_t lines = 0;
    // Counts the lines of the script and not distinct packages: group 27 repeats packages built
    // before, and each repeat is a start of its own in the trace.
    for (const auto& g : fx::CompileGroups()) lines += g.packages.size() + g.rs19Only.size();
    EXPECT_EQ(fx::ReadCompilerTrace(ide).size(), lines);
    fx::RemoveTree(work);
}

// ---- Fake IDE registration ----------------------------------------------

TEST(FakeIdeRegistration, EveryVersionAndBothHives) {
    for (const auto& v : fx::IdeVersions()) {
        SCOPED_TRACE(v.name);
        const fx::FakeIde ide = fx::RegisterFakeIde(v.name);
        std::wstring app;
        ASSERT_TRUE(fx::ReadRegString(fx::Hive::CurrentUser, v.baseKey, L"App", app));
        EXPECT_EQ(app, ide.ideExe);
        EXPECT_EQ(ide.ideExe, ide.installDir + L"bin\\" + v.ideExe);
        EXPECT_TRUE(base::FileExists(ide.ideExe));
        EXPECT_TRUE(base::FileExists(ide.binDir + L"DCC32.exe"));
        // The name is turned into a wstring because comparing the bare pointers would compare
        // addresses, not text. These three versions start delphi32.exe, all others bds.exe.
        const bool older = std::wstring(v.name) == L"d7" || std::wstring(v.name) == L"d2007" ||
                           std::wstring(v.name) == L"d2010";
        EXPECT_EQ(fx::Lower(v.ideExe), older ? L"delphi32.exe" : L"bds.exe");
        // Unregistering inside the loop, with the key and the program both checked as gone, leaves
        // each version a clean start.
        fx::UnregisterFakeIde(ide, true);
        EXPECT_FALSE(fx::RegKeyExists(fx::Hive::CurrentUser, v.baseKey));
        EXPECT_FALSE(base::FileExists(ide.ideExe));
    }
    // The local machine, in the 32-bit view.
    const fx::FakeIde m = fx::RegisterFakeIde(L"xe4", {fx::Hive::LocalMachine, L"C:\\RAD XE4", true});
    std::wstring app;
    EXPECT_TRUE(fx::ReadRegString(fx::Hive::LocalMachine, L"Software\\Embarcadero\\BDS\\11.0", L"App", app));
    // The install folder was given without a last backslash, and the registered path still has
    // exactly one before "bin".
    EXPECT_EQ(app, L"C:\\RAD XE4\\bin\\bds.exe");
    // The key must be in the chosen hive alone; a copy under the current user would hide a lookup
    // that reads the wrong one.
    EXPECT_FALSE(fx::RegKeyExists(fx::Hive::CurrentUser, L"Software\\Embarcadero\\BDS\\11.0"));
    fx::UnregisterFakeIde(m, true);
    EXPECT_FALSE(fx::RegKeyExists(fx::Hive::LocalMachine, L"Software\\Embarcadero\\BDS\\11.0"));
}

TEST(FakeIdeRegistration, KnownPackagesAndTheIdeProgram) {
    const fx::FakeIde ide = fx::RegisterFakeIde(L"d2010");
    fx::ClearTraces(ide);
    EXPECT_TRUE(fx::KnownPackages(L"d2010").empty());
    fx::MarkSuiteInstalled(L"d2010", L"C:\\Suite\\Library\\RS14\\BPL");
    // Marking the suite as installed registers this one design package, named with the version's
    // suffix RS14 inside the folder given.
    EXPECT_EQ(fx::KnownPackages(L"d2010"),
              std::vector<std::wstring>{L"C:\\Suite\\Library\\RS14\\BPL\\dclcxLibraryRS14.bpl"});

    // Opened by the shell, maximised, as a double-click starts an IDE.
    SHELLEXECUTEINFOW info{};
    // The shell reads this size to tell which form of the structure it was given, and the call
    // fails without it.
    info.cbSize = sizeof info;
    info.lpVerb = L"open";
    info.lpFile = ide.ideExe.c_str();
    info.nShow = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(::ShellExecuteExW(&info));
    // The shell call can return before the new program has written its trace, so the test waits
    // for it. It stops here on failure, because trace[0] is read next.
    ASSERT_TRUE(fx::WaitUntil([&] { return !fx::ReadIdeTrace(ide).empty(); }));
    const auto trace = fx::ReadIdeTrace(ide);
    EXPECT_NE(trace[0].commandLine.find(L"delphi32.exe"), std::wstring::npos);
    // The value set in nShow must reach the started program unchanged.
    EXPECT_EQ(trace[0].showCommand, SW_SHOWMAXIMIZED);
    // It stays running, without a window, until ended.
    ::Sleep(300);
    // No process handle was asked for from the shell, so the program is found and ended by name.
    // One that was left running would be counted by a later test.
    EXPECT_EQ(fx::FindProcesses(L"DELPHI32.EXE").size(), 1u);
    EXPECT_EQ(fx::EndProcesses(L"delphi32.exe"), 1);
    EXPECT_TRUE(fx::FindProcesses(L"delphi32.exe").empty());
    fx::UnregisterFakeIde(ide, true);
}

TEST(JsonSchema, TheSchemaIsReadAndAWrongDocumentIsCaught) {
    const fx::Json& schema = fx::KestruneSchema();
    // An empty schema would have no rules to break, and the check of the good document below would
    // pass without testing anything.
    ASSERT_FALSE(schema[L"$defs"].members.empty()) << "the schema could not be read";
    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and cannot stand in a function
    // that returns one. After a parse error the caller still gets a document, and the printed
    // error tells why the later checks fail.
    auto parsed = [](const std::string& text) {
        fx::Json doc;
        std::string error;
        EXPECT_TRUE(fx::ParseJson(text, doc, error)) << error;
        return doc;
    };
    // An unfinished object: it ends after a comma, and the caller adds "operations" and the
    // closing brace.
    const std::string head =
        R"({"schema": 2, "program": {"name": "Kestrune", "version": "1.6.0"}, "command": "compile", "arguments": "",
            "dryRun": false, "started": "2027-01-01T00:00:00Z", "ended": "2027-01-01T00:00:01Z", "seconds": 1.0,
            "log": null, "logCopy": null, "exitCode": 1, "completed": false, "refused": null, "errors": [],)";
    // The second half of one version's object, with its closing brace. The caller writes the first
    // half, up to "reason", which is the part the faulty cases change.
    const std::string version =
        R"("partsPassedOver": [], "steps": {"planned": 1, "built": 1, "upToDate": 0, "failed": 0, "notBuilt": 0},
            "seconds": 0.5, "errors": [], "files": [], "changes": []})";
    // The correct document comes first and must give no violation at all; only then does a single
    // violation in the cases below come from the fault put in there.
    EXPECT_EQ(fx::SchemaViolations(schema, parsed(head + R"("operations": [{"operation": "compile", "completed": true,
        "seconds": 1, "versions": [{"version": "d7", "state": "built", "reason": null, )" + version + "]}]}")),
              std::vector<std::string>{});
    struct Case {
        std::string operations;
        std::string fault;  // a piece of the one violation
    };
    // Each row departs from the correct document in one point: a state not in the list, "reason"
    // left out, text where a true or false belongs, and a member the schema does not know.
    const Case cases[] = {
        {R"([{"operation": "compile", "completed": true, "seconds": 1, "versions": [{"version": "d7", "state": "done", "reason": null, )" +
             version + "]}]",
         "$.operations[0].versions[0].state: \"done\" is none of the values allowed"},
        {R"([{"operation": "compile", "completed": true, "seconds": 1, "versions": [{"version": "d7", "state": "built", )" +
             version + "]}]",
         "lacks \"reason\""},
        {R"([{"operation": "compile", "completed": "yes", "seconds": 1, "versions": []}])", "completed: has the wrong type"},
        {R"([{"operation": "compile", "completed": true, "seconds": 1, "versions": [], "extra": 1}])", "\"extra\""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = fx::SchemaViolations(schema, parsed(head + "\"operations\": " + c.operations + "}"));
        // Exactly one violation is wanted, so the checker may neither miss the fault nor report it
        // again at the levels above. The stop also protects faults[0] on the next line.
        ASSERT_EQ(faults.size(), 1u) << c.fault;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}
