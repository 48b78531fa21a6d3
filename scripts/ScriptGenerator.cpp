/*
 * Produces the build steps that compile a suite's packages and the scripts that register the
 * result in the IDE or take it out again. A ScriptRequest, a SuiteRelease and a BuildPlan go in;
 * every output path comes from OutputFoldersFor or its staging twin, so steps and registration
 * agree on where files lie. For the registry, RegistrationOf gathers the entries, RegistryCalls
 * turns them into calls, and RegistryScript writes these as text. Install and uninstall share that
 * path and differ in the form of the calls and the place of the file lines.
 */
#include "scripts/ScriptGenerator.h"

#include <algorithm>
#include <cstdint>

#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "registry/ToolArguments.h"
#include "scripts/OutputStaging.h"

namespace {

// The component folders in the order the compile template copies their
// resource files and the install template adds their browsing paths; the
// last two have no form files to copy.
const wchar_t* const kCopyOrder[] = {
    L"ExpressBars",           L"ExpressCommon Library",  L"ExpressCore Library",    L"ExpressDataController",
    L"ExpressDBTree Suite",   L"ExpressDocking Library", L"ExpressEditors Library", L"ExpressExport Library",
    L"ExpressFlowChart",      L"ExpressGDI+ Library",    L"ExpressLayout Control",  L"ExpressLibrary",
    L"ExpressMemData",        L"ExpressNavBar",          L"ExpressOrgChart",        L"ExpressPageControl",
    L"ExpressPivotGrid",      L"ExpressPrinting System", L"ExpressQuantumGrid",     L"ExpressQuantumTreeList",
    L"ExpressScheduler",      L"ExpressSkins Library",   L"ExpressSpellChecker",    L"ExpressSpreadSheet",
    L"ExpressVerticalGrid",   L"XP Theme Manager",       L"ExpressTile Control",    L"ExpressWizard Control",
};
// Of the 28 folders above, the first 26. Copies stops here for .dfm files but runs through the
// whole array for .res files, so a new folder with forms belongs before the last two, with this
// count raised.
constexpr size_t kFormCopyFolders = 26;

// Unit scope names for the compiler: with them a source that says "Windows" finds Winapi.Windows.
// Both the release and the debug switches end with this.
const wchar_t kNamespaces[] = L"-NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee";

// A value inside a quoted script argument: "%" doubled so that nothing of it
// expands; quotes and control characters, which would end or break the
// argument, are dropped (ArgumentText).
std::wstring Quoted(const std::wstring& value) {
    std::wstring out = L"\"";
    for (wchar_t c : ArgumentText(value)) {
        // "50%" goes into the script as "50%%", which batch expansion turns back into "50%".
        if (c == L'%') out += L'%';
        out += c;
    }
    return out + L"\"";
}

// Collects a script's text, each line ended by CR LF, together with its progress markers.
class Lines {
public:
    void Add(const std::wstring& line) { text_ += line + L"\r\n"; }
    // "Position:" markers only ever move forward.
    void Position(int value) {
        // last_ starts at 0, so Position(0) writes nothing; GenerateCompileSteps relies on that to
        // get copy lines without markers.
        if (value <= last_) return;
        last_ = value;
        Add(L"echo Position:" + std::to_wstring(value));
    }
    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
    int last_ = 0;
};

// ReadRegistryCalls passes over these opening lines by their first words (echo, setlocal, rem). A
// header line with another command would make it refuse the script.
void Header(Lines& s) {
    s.Add(L"@echo off");
    // Paths may hold "!"; the scripts expand nothing but their own variables.
    s.Add(L"setlocal DisableDelayedExpansion");
    s.Add(L"rem 本脚本由Kestrune根据Dev源代码目录中的包文件生成，请勿修改！");
}

struct Platform {
    const wchar_t* name;      // "Win32", "Win64"
    const wchar_t* tag;       // variable name ending: "" or "64"
    std::wstring compiler;
};

// The target is written as a variable, "%SearchPath%" or "%SearchPath64%", which no line here
// sets. GenerateCompileSteps replaces exactly this quoted text with the staged DCU folder, so the
// two spellings must change together.
void Copies(Lines& s, const std::wstring& suite, const Platform& p, int formsDone, int resourcesDone) {
    const std::wstring to = L" \"%SearchPath" + std::wstring(p.tag) + L"%\"";
    s.Add(L"xcopy /y /e " + Quoted(suite + L"\\cxVer.inc") + to);
    for (size_t i = 0; i < kFormCopyFolders; ++i)
        s.Add(L"xcopy /y /e " + Quoted(suite + L"\\" + kCopyOrder[i] + L"\\Sources\\*.dfm") + to);
    s.Position(formsDone);
    for (const wchar_t* folder : kCopyOrder)
        s.Add(L"xcopy /y /e " + Quoted(suite + L"\\" + folder + L"\\Sources\\*.res") + to);
    s.Position(resourcesDone);
}

std::wstring BplFile(const OutputFolders& f, const PackageFile& p, const ScriptRequest& r) {
    return f.bpl + L"\\" + p.BplFileName(r.packageVersion);
}

// Win32 comes before Win64, and the steps, folders and path additions follow that order. With
// neither platform asked for, the list is empty and so are they.
std::vector<Platform> Platforms(const ScriptRequest& r) {
    std::vector<Platform> out;
    if (r.win32) out.push_back({L"Win32", L"", r.dcc32});
    if (r.win64) out.push_back({L"Win64", L"64", r.dcc64});
    return out;
}

// The item refers to the suite through the IDE variable OrnDEV, for which RegistryCalls writes the
// value, so the suite's path is not repeated in 28 items. For the first folder it is
// $(OrnDev)\ExpressBars\Sources\.
std::wstring BrowsingItem(const wchar_t* folder) { return L"$(OrnDev)\\" + std::wstring(folder) + L"\\Sources\\"; }

// One registry line per call.
std::wstring RegistryScript(const Registration& g, UINT codePage, bool uninstall) {
    const std::vector<reg::RegistryCall> calls = RegistryCalls(g, uninstall);
    auto flag = [](const reg::RegistryCall& c) -> std::wstring {
        switch (c.form) {
        case reg::RegistryCall::Delete: return L"-ud ";
        case reg::RegistryCall::RemoveItem: return L"-uc ";
        case reg::RegistryCall::Add: break;
        }
        return L"";
    };
    // The 64-bit IDE loads the copies in its own package folder.
    const std::vector<FileCopy>& copies = g.copies;
    Lines s;
    Header(s);
    s.Add(L"");
    // Text the quoting or the code page would change goes in escaped.
    auto carried = [&](const std::wstring& text) {
        // Looks for what ArgumentText would drop. A "%" needs no escape here, because Quoted
        // doubles it and the expansion restores it.
        for (wchar_t ch : text)
            if (ch == L'"' || ch < L' ') return false;
        return base::FitsCodePage(text, codePage);
    };
    // The files go first on install (nothing is registered that is not
    // there) and last on uninstall (nothing registered is gone).
    auto fileLines = [&] {
        if (copies.empty()) return;
        if (!uninstall) {
            // The folder line precedes the copies because copy does not create a missing target
            // folder.
            const std::wstring folder = Quoted(g.copyFolder);
            s.Add(L"if not exist " + folder + L" md " + folder);
        }
        for (const FileCopy& c : copies) {
            if (uninstall)
                s.Add(L"if exist " + Quoted(c.to) + L" del /f /q " + Quoted(c.to));
            else {
                s.Add(L"copy /y " + Quoted(c.from) + L" " + Quoted(c.to) + L" >nul");
                // The test has to follow its copy directly, as a command in between could change
                // the error level. "errorlevel 1" holds for 1 and above.
                s.Add(L"if errorlevel 1 echo 错误：无法复制 " + Quoted(c.from) + L" 到 " + Quoted(c.to));
            }
        }
    };
    if (!uninstall) fileLines();
    for (size_t i = 0; i < calls.size(); ++i) {
        const reg::RegistryCall& c = calls[i];
        // "-x" covers all three operands, so a single one that cannot be carried plainly sends the
        // whole call escaped. The escaped text holds no quote and no "%", so bare quotes around it
        // are enough.
        if (carried(c.keyPath) && carried(c.name) && carried(c.data))
            s.Add(L"RegeditEx " + flag(c) + Quoted(c.keyPath) + L" " + Quoted(c.name) + L" " + Quoted(c.data));
        else
            s.Add(L"RegeditEx -x " + flag(c) + L"\"" + regeditex::EscapeOperand(c.keyPath) + L"\" \"" +
                  regeditex::EscapeOperand(c.name) + L"\" \"" + regeditex::EscapeOperand(c.data) + L"\"");
        // Integer steps of ten up to 90: four calls give 9/4 = 2, 18/4 = 4, 27/4 = 6 and 36/4 = 9,
        // so 20, 40, 60 and 90. With many calls most of them repeat the last value, and Position
        // drops the repeat.
        s.Position((int)((i + 1) * 9 / calls.size()) * 10);
    }
    if (uninstall) fileLines();
    // The loop ends at 90 at most, so this marker is written even when there was no call at all.
    s.Position(100);
    s.Add(uninstall ? L"echo 卸载完毕！。" : L"echo 安装完毕，享受吧！。");
    return s.Text();
}

}  // namespace

// "%" is kept as it is. Quoted doubles it for script lines, while the compile lines take this text
// without doubling.
std::wstring ArgumentText(const std::wstring& value) {
    std::wstring out;
    for (wchar_t c : value)
        if (c != L'"' && c >= L' ') out += c;
    return out;
}

Registration RegistrationOf(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    Registration g;
    g.ideKey = r.ideKey;
    // The 64-bit parts below need no such test: KnownPackages64 and Ide64PackageCopies return
    // nothing unless both win64 and ide64 are set. An empty suiteFolder makes RegistryCalls leave
    // out the OrnDEV value.
    if (r.win32) {
        g.known = KnownPackages(release, plan, r);
        g.suiteFolder = r.suiteFolder;
    }
    g.known64 = KnownPackages64(release, plan, r);
    g.additions = InstallPathAdditions(r);
    g.copies = Ide64PackageCopies(release, plan, r);
    g.copyFolder = r.ide64PackageFolder;
    return g;
}

// Builds the calls in the same order for install and uninstall. Two packages, a suite folder and
// path additions with three items in all give 2 + 1 + 3 = 6 calls.
std::vector<reg::RegistryCall> RegistryCalls(const Registration& g, bool uninstall) {
    using Call = reg::RegistryCall;
    // Install adds every entry; uninstall deletes the values it added and
    // takes its items out of the lists.
    const Call::Form valueForm = uninstall ? Call::Delete : Call::Add;
    const Call::Form itemForm = uninstall ? Call::RemoveItem : Call::Add;
    std::vector<Call> calls;
    // The root is spelled out because CheckCall refuses a path that does not start with the
    // current user's root.
    const std::wstring root = L"HKEY_CURRENT_USER\\" + g.ideKey;
    // The value's name is the package file and its data the description. A delete carries the data
    // too, since ReadCall wants three operands for every form.
    for (const KnownPackage& k : g.known) calls.push_back({valueForm, root + L"\\Known Packages", k.bpl, k.description});
    if (!g.suiteFolder.empty())
        calls.push_back({valueForm, root + L"\\Environment Variables", L"OrnDEV", g.suiteFolder});
    for (const KnownPackage& k : g.known64)
        calls.push_back({valueForm, root + L"\\" + KnownPackages64Key, k.bpl, k.description});
    // One call per item, never a joined list: CheckCall refuses data that holds the separator, and
    // on uninstall each item is taken out by itself.
    for (const auto& a : g.additions)
        for (const auto& item : a.items) calls.push_back({itemForm, L"HKEY_CURRENT_USER\\" + a.key, a.valueName, item});
    // The script hands each over whole: as a quoted argument, or escaped
    // where quoting or its code page would change it (RegistryScript).
    return calls;
}

std::vector<reg::RegistryCall> RegistryCalls(const SuiteRelease& release, const BuildPlan& plan,
                                             const ScriptRequest& r, bool uninstall) {
    return RegistryCalls(RegistrationOf(release, plan, r), uninstall);
}

std::wstring RegistrationScript(const Registration& g, UINT codePage, bool uninstall) {
    return RegistryScript(g, codePage, uninstall);
}

// For D:\Suite, 29 and Win64 this is D:\Suite\Library\29\Win64. GenerateCompileSteps spells the
// same path out for its recordRoot, so a new layout has to be made in both places.
std::wstring OutputTreeFor(const std::wstring& suiteFolder, const std::wstring& suffix, const std::wstring& platform) {
    return suiteFolder + L"\\Library\\" + suffix + L"\\" + platform;
}

namespace {

OutputFolders FoldersBelow(const std::wstring& root) {
    // The paths are given by position, so their order has to match the one OutputFolders takes.
    return {root + L"\\BPL", root + L"\\DCP", root + L"\\DCU", root + L"\\HPP", root + L"\\LIB", root + L"\\DebugDCU"};
}

}  // namespace

OutputFolders OutputFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                               const std::wstring& platform) {
    return FoldersBelow(OutputTreeFor(suiteFolder, suffix, platform));
}

OutputFolders StagingFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                                const std::wstring& platform) {
    // StagedPath maps a file of the final folders to the same file in these, which ties a step's
    // declared outputs to what the compiler really writes.
    return FoldersBelow(StagingRoot(OutputTreeFor(suiteFolder, suffix, platform)));
}

// `w` holds the folders written to, `found` those with the results of earlier builds. Both are
// searched, `w` first, so a package just rebuilt wins over its older copy.
std::wstring CompilerSwitches(const PackageBuild& build, const OutputFolders& w, const OutputFolders& found) {
    auto q = [](const std::wstring& folder) { return L"\"" + folder + L"\""; };
    // What this build wrote comes first; the packages it requires are found
    // in the DCP folders as well.
    const std::wstring units = q(w.dcu + L";" + w.dcp + L";" + found.dcu + L";" + found.dcp);
    // Only the DCU folders are listed, as the copy step puts the .dfm and .res files there.
    const std::wstring resources = q(w.dcu + L";" + found.dcu);
    // Units, .dcp and .bpl all go to debugDcu, so a debug build cannot overwrite the release
    // build's files of the same names.
    if (build.kind == BuildKind::Debug)
        // Everything of the debug build in its own folder.
        return DebugBuildSwitches + L" -U" + units + L" -R" + resources + L" -N0" + q(w.debugDcu) +
               L" -NH" + q(w.debugDcu) + L" -NO" + q(w.debugDcu) + L" -NB" + q(w.debugDcu) + L" -LE" + q(w.debugDcu) +
               L" -LN" + q(w.debugDcu) + L" " + kNamespaces;
    const bool cpp = build.cppFiles;
    // Compiled units go to the DCP folder, which is why the unit path above lists it. With C++
    // files the headers go to hpp and the object and .bpi files to cppLib; without them all three
    // go to DCP. The .bpi path in GenerateCompileSteps makes the same choice and must stay in
    // step.
    return std::wstring(L"-$L+ -$D+ -$C+ -$Y+") + (cpp ? L" " + CppBuildSwitch : L"") + L" -U" + units + L" -R" +
           resources + L" -N0" + q(w.dcp) + L" -NH" + q(cpp ? w.hpp : w.dcp) + L" -NO" + q(cpp ? w.cppLib : w.dcp) +
           L" -NB" + q(cpp ? w.cppLib : w.dcp) + L" -LE" + q(w.bpl) + L" -LN" + q(w.dcp) + L" " + kNamespaces;
}

std::wstring PackageCompileLine(const std::wstring& compiler, const std::wstring& packageFile,
                                const std::wstring& sources, const std::wstring& switches) {
    // The package's own sources stand ahead of the shared folders in `switches`. -B rebuilds every
    // unit instead of reusing compiled ones. `switches` comes with its own quotes and is added
    // bare.
    return L"\"" + compiler + L"\" \"" + packageFile + L"\" -B -U\"" + sources + L"\" -R\"" + sources + L"\" " + switches;
}

bool BuildsOn(const BuildPlan& plan, size_t package, const std::wstring& platform, bool ide64) {
    // Platforms other than Win64 take every package. For Win64 without the 64-bit IDE, plan.win64
    // decides, indexed like release.packages.
    return platform != Win64PlatformName || ide64 || plan.win64[package];
}

bool BuildsDebugUnits(const PackageFile& package) { return !package.IsDesignTime(); }

std::vector<FileCopy> Ide64PackageCopies(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    std::vector<FileCopy> copies;
    if (!r.win64 || !r.ide64) return copies;
    // The sources are the final folders, not the staging ones, so the copies can be made only
    // after the staged files have moved into place.
    const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, Win64PlatformName);
    for (size_t i : plan.order) {
        if (!BuildsOn(plan, i, Win64PlatformName, true)) continue;
        const PackageFile& p = release.packages[i];
        const std::wstring to = r.ide64PackageFolder + L"\\" + p.BplFileName(r.packageVersion);
        // A target listed in ide64Kept is neither copied on install nor deleted on uninstall,
        // since both scripts use this list. The paths are compared exactly, case included.
        if (std::find(r.ide64Kept.begin(), r.ide64Kept.end(), to) != r.ide64Kept.end()) continue;
        copies.push_back({BplFile(f, p, r), to});
    }
    return copies;
}

namespace {

// The release's registered packages in build order, each as a file of `bplFolder`.
std::vector<KnownPackage> RegisteredIn(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r,
                                       const std::wstring& bplFolder) {
    std::vector<KnownPackage> out;
    for (size_t i : plan.order) {
        const PackageFile& p = release.packages[i];
        if (!p.IsRegistered()) continue;
        // A package without a description is registered under its name, so the data is not left
        // empty for want of one.
        out.push_back({bplFolder + L"\\" + p.BplFileName(r.packageVersion),
                       p.source.description.empty() ? p.name : p.source.description});
    }
    return out;
}

}  // namespace

std::vector<KnownPackage> KnownPackages(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    if (!r.win32) return {};
    return RegisteredIn(release, plan, r, OutputFoldersFor(r.suiteFolder, r.suffix, L"Win32").bpl);
}

std::vector<KnownPackage> KnownPackages64(const SuiteRelease& release, const BuildPlan& plan,
                                          const ScriptRequest& r) {
    if (!r.win64 || !r.ide64) return {};
    // The file names are formed as in Ide64PackageCopies, so each entry points at the place in the
    // IDE's own package folder where that function puts the copy.
    return RegisteredIn(release, plan, r, r.ide64PackageFolder);
}

// Collects the list items each platform adds to the IDE's paths. The keys are given without their
// root, which RegistryCalls puts in front.
std::vector<PathAddition> InstallPathAdditions(const ScriptRequest& r) {
    std::vector<PathAddition> out;
    for (const Platform& p : Platforms(r)) {
        const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, p.name);
        const std::wstring library = r.ideKey + L"\\Library\\" + p.name;
        // The IDE is a 32-bit program: only its own packages' folder goes on its Path.
        if (p.tag[0] == 0) out.push_back({r.ideKey + L"\\Environment Variables", L"Path", {f.bpl}});
        // Three items of one value; RegistryCalls later makes three calls of them.
        out.push_back({library, L"Search Path", {f.bpl, f.dcp, f.dcu}});
        PathAddition browsing{library, L"Browsing Path", {}};
        for (const wchar_t* folder : kCopyOrder) browsing.items.push_back(BrowsingItem(folder));
        out.push_back(browsing);
        if (r.debugDcu) out.push_back({library, DebugDcuPathValue, {f.debugDcu}});
        if (r.cpp)
            for (const CppPathValues& v : CppPathValueRows) {
                // Rows of the other platform are skipped; each matching row adds one include and
                // one library item.
                if (p.name != std::wstring(v.platform)) continue;
                const std::wstring key = r.ideKey + L"\\" + CppPathsKey + L"\\" + p.name;
                out.push_back({key, v.includePath, {f.hpp}});
                out.push_back({key, v.libraryPath, {f.cppLib}});
            }
    }
    // The user's own items of the same text stay as they are.
    for (PathAddition& a : out)
        std::erase_if(a.items, [&](const std::wstring& item) {
            // Key, value name and item must all match, ignoring case. Dropping the item here keeps
            // it out of the uninstall calls as well, which would otherwise take the user's own
            // entry out of the list.
            return std::any_of(r.usersItems.begin(), r.usersItems.end(), [&](const ScriptRequest::ListItem& u) {
                return base::SameIgnoringCase(u.key, a.key) && base::SameIgnoringCase(u.valueName, a.valueName) && base::SameIgnoringCase(u.item, item);
            });
        });
    // If the user already has the BPL folder on Path, that addition has lost its single item and
    // goes as a whole.
    std::erase_if(out, [](const PathAddition& a) { return a.items.empty(); });
    return out;
}

// Looks at every value in the change list as it will stand afterwards, and stops at the first that
// is too long. `breach` is left alone when there is none.
bool FindPathLimitBreach(const reg::ChangeList& changes, PathLimitBreach& breach) {
    for (const auto& key : changes.keys)
        for (const auto& value : key.values) {
            // A value that will be gone counts as length 0. A text of exactly kPathValueLimit
            // characters is already a breach.
            const size_t length = value.existsAfter ? reg::TextOf(value.after).size() : 0;
            if (length >= kPathValueLimit) {
                breach = {key.key, value.name, length};
                return true;
            }
        }
    return false;
}

std::wstring PathLimitMessage(const std::wstring& version, const PathLimitBreach& b) {
    // The limit in this message is fixed text, not taken from kPathValueLimit, so the two have to
    // be changed together.
    return L"Dev的" + version + L"版本安装后，" + b.key + L"中的\"" + b.valueName + L"\"将有" +
           std::to_wstring(b.length) + L"个字符，超出了32000个字符的限制，此版本未安装！！";
}

// Lists the final and the staging folders of each platform. Win32 alone gives 2 x 3 = 6 folders,
// and 2 x 6 = 12 with both C++ files and debug units.
std::vector<std::wstring> CompileOutputFolders(const ScriptRequest& r) {
    std::vector<std::wstring> folders;
    for (const Platform& p : Platforms(r))
        for (const OutputFolders& f :
             {OutputFoldersFor(r.suiteFolder, r.suffix, p.name), StagingFoldersFor(r.suiteFolder, r.suffix, p.name)}) {
            folders.insert(folders.end(), {f.bpl, f.dcp, f.dcu});
            if (r.cpp) folders.insert(folders.end(), {f.hpp, f.cppLib});
            if (r.debugDcu) folders.push_back(f.debugDcu);
        }
    return folders;
}

std::vector<std::wstring> CompileOutputTrees(const ScriptRequest& r) {
    std::vector<std::wstring> trees;
    // The staging folder needs no entry of its own, as it lies inside its platform's tree.
    for (const Platform& p : Platforms(r)) trees.push_back(OutputTreeFor(r.suiteFolder, r.suffix, p.name));
    return trees;
}

// Lays out each platform's steps as its copies, then the release builds, then the debug builds. A
// step's needs are indexes into the returned list, so inserting or reordering steps afterwards
// would break them. With Win32 and two runtime packages A and B, B requiring A, the copies are
// step 0, A is 1, B is 2 with needs {1}, and the debug builds are 3 with {1} and 4 with {2}.
std::vector<BuildStep> GenerateCompileSteps(const SuiteRelease& release, const BuildPlan& plan,
                                            const ScriptRequest& r) {
    std::vector<BuildStep> steps;
    for (const Platform& p : Platforms(r)) {
        const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, p.name);
        const OutputFolders staged = StagingFoldersFor(r.suiteFolder, r.suffix, p.name);
        // The copies first: they need nothing and run beside the whole build.
        Lines s;
        Header(s);
        Copies(s, r.suiteFolder, p, 0, 0);
        // The copies name their target through the platform's variable.
        steps.push_back({p.name, kCopyStepName, {},
                         base::ReplaceAll(s.Text(), L"\"%SearchPath" + std::wstring(p.tag) + L"%\"", Quoted(staged.dcu)), {}, {},
                         10});
        // The record lives in the platform's output tree, wherever its steps write.
        const std::wstring recordRoot = r.suiteFolder + L"\\Library\\" + r.suffix + L"\\" + p.name;
        const std::wstring versionInclude = r.suiteFolder + L"\\cxVer.inc";
        // This reference points into `steps` and ends with the next push_back, so it must be
        // filled in completely before the package steps are added.
        StepFiles& copies = steps.back().files;
        copies.recordRoot = recordRoot;
        copies.files = {versionInclude};
        for (const wchar_t* folder : kCopyOrder) copies.folders.push_back(r.suiteFolder + L"\\" + folder + L"\\Sources");
        // Names the final folder although the copies go to the staged one, in line with the other
        // outputs, which are final paths too.
        copies.outputFolders = {f.dcu};
        // The builds of the platform, each a step of its own: every
        // package's release build after those of the packages it requires,
        // a runtime package's debug build after its release build.
        // The compiler and its switches are the platform's, the same for
        // each of its hundreds of packages: made once.
        const std::wstring compiler = ArgumentText(p.compiler);
        // Writes to the staging folders and searches the final ones after them, so a package that
        // was not rebuilt is still found.
        const std::wstring releaseSwitches = CompilerSwitches({BuildKind::Release, r.cpp}, staged, f);
        const std::wstring debugSwitches = r.debugDcu ? CompilerSwitches({BuildKind::Debug}, staged, f) : std::wstring();
        auto line = [&](const PackageFile& pkg, const PackageBuild& build) {
            const std::wstring folder = r.suiteFolder + L"\\" + ArgumentText(pkg.folder);
            return PackageCompileLine(compiler, folder + L"\\Packages\\" + pkg.name + L".dpk", folder + L"\\Sources",
                                      build.kind == BuildKind::Debug ? debugSwitches : releaseSwitches);
        };
        // Maps a package's index to its release step; SIZE_MAX means it has none on this platform.
        // A fresh map for each platform keeps Win64 steps from waiting for Win32 ones.
        std::vector<size_t> releaseOf(release.packages.size(), SIZE_MAX);
        for (size_t i : plan.order) {
            if (!BuildsOn(plan, i, p.name, r.ide64)) continue;
            const PackageFile& pkg = release.packages[i];
            BuildStep step{p.name, pkg.name, line(pkg, {BuildKind::Release, r.cpp}), {}, {}, {}};
            // Final paths, while the compiler writes to the staged ones; StagedOrFinal finds
            // whichever file stands for them at the moment.
            step.outputs = {BplFile(f, pkg, r), f.dcp + L"\\" + pkg.name + L".dcp",
                            (r.cpp ? f.cppLib : f.dcp) + L"\\" + pkg.name + L".bpi"};
            // A required package with no release step so far on this platform is left out of the
            // needs. This depends on plan.order putting required packages ahead of those that use
            // them.
            for (size_t need : plan.needs[i])
                if (releaseOf[need] != SIZE_MAX) {
                    step.needs.push_back(releaseOf[need]);
                    step.files.needed.push_back(f.dcp + L"\\" + release.packages[need].name + L".dcp");
                }
            step.files.recordRoot = recordRoot;
            // The package's resource ({$R *.res}) lies beside its file.
            step.files.files = {p.compiler, pkg.path, base::FolderOf(pkg.path) + pkg.name + L".res", versionInclude};
            step.files.folders = {r.suiteFolder + L"\\" + pkg.folder + L"\\Sources"};
            step.files.package = true;
            // Taken before the push_back, when the size is still the index this step is about to
            // get.
            releaseOf[i] = steps.size();
            steps.push_back(std::move(step));
        }
        if (!r.debugDcu) continue;
        for (size_t i : plan.order) {
            // Skips packages not built on this platform and design-time ones, which get no debug
            // build.
            if (releaseOf[i] == SIZE_MAX || !BuildsDebugUnits(release.packages[i])) continue;
            const PackageFile& pkg = release.packages[i];
            BuildStep step{p.name, pkg.name + L" " + kDebugStepSuffix, line(pkg, {BuildKind::Debug}), {}, {releaseOf[i]}, {}};
            // The debug .dcp has the release one's name and differs only by its folder.
            step.outputs = {f.debugDcu + L"\\" + pkg.name + L".dcp"};
            // What the release build read, and its own .dcp.
            step.files = steps[releaseOf[i]].files;
            step.files.needed.push_back(f.dcp + L"\\" + pkg.name + L".dcp");
            // The file list copied from the release step has this flag set, so it must be cleared
            // after the copy.
            step.files.package = false;
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

std::wstring GenerateInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    return RegistryScript(RegistrationOf(release, plan, r), r.codePage, false);
}

// Works from the request, not from what an install actually wrote. To undo an install it needs the
// same folders, suffix, platforms, ide64Kept and usersItems; with others, the entries it names
// would not be the installed ones.
std::wstring GenerateUnInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    return RegistryScript(RegistrationOf(release, plan, r), r.codePage, true);
}
