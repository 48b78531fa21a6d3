// The three operations: their table rows, per-version pre-checks and values.
#include "jobs/Operations.h"

#include <cmath>

#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "environment/SuiteRegistration.h"
#include "jobs/BuildRecord.h"
#include "jobs/ReleaseScripts.h"
#include "jobs/ScriptJob.h"
#include "files/Folders.h"
#include "keptstate/BackupFolder.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "keptstate/RunningNote.h"
#include "registry/ListValue.h"
#include "scripts/OutputStaging.h"

#include <algorithm>

namespace {

const wchar_t kFound[] = L"系统检测发现Dev的";
const wchar_t kInstalledAlready[] = L"版本已经安装！！";
const wchar_t kHintUninstallFirst[] = L"如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试。";
const wchar_t kHintOtherwise[] = L"如其他方法安装的，请自行卸载完毕后再试。";
const wchar_t kSkipQuestion[] =
    L"请问：是否忽略此版本安装继续安装下一个选择的版本？\r\n  是 - 继续安装下一个版本。\r\n  否 - 停止安装返回。";

// The folder a version's compile fills: Library\<Ver>, with \Win32 from BDS 16 on.
std::wstring OutputRoot(const SuiteFolder& suite, const std::wstring& version) {
    std::wstring root = suite.Path() + LibraryDirName + L"\\" + DelphiVersion::PackageSuffix(version);
    if (DelphiVersion::HasPlatformLevel(version)) root += L"\\" + PlatformName;
    return root;
}

std::wstring RadStudioNum(const std::wstring& version) {
    return DelphiVersion::RegistryKeyNumber(DelphiVersion::GetVersionNameEnum(version));
}

// "9.0" to "9", read with a decimal point whatever the user's number format.
std::wstring WholeNumber(const std::wstring& number) {
    double value = 0;
    size_t i = 0;
    for (; i < number.size() && number[i] >= L'0' && number[i] <= L'9'; ++i) value = value * 10 + (number[i] - L'0');
    if (i < number.size() && number[i] == L'.') {
        double scale = 0.1;
        for (++i; i < number.size() && number[i] >= L'0' && number[i] <= L'9'; ++i, scale /= 10)
            value += (number[i] - L'0') * scale;
    }
    return std::to_wstring((long long)std::llround(value));
}

// ---- Compile --------------------------------------------------------------

// Win64 as the user asked it and the version and its IDE allow; what is
// left out is said in the log.
bool CompileWin64(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (!job.options.win64) return false;
    if (!DelphiVersion::HasWin64(v)) {
        NoteVersion(job, L"Delphi " + v + L"没有64位编译器，只编译32位版本。");
        return false;
    }
    std::wstring compiler = base::Trim(job.ide.folder);
    Folders::BackSlash(compiler);
    compiler += Dcc64ExeName;
    if (!base::FileExists(compiler)) {
        NoteVersion(job, L"未找到64位编译器" + compiler + L"，Delphi " + v + L"只编译32位版本。");
        return false;
    }
    return true;
}

// Deletes one output tree; false (told) when it stays. One to be set aside
// is only renamed, at once, and deleted beside the build; in place when it
// cannot be renamed (a file in it is in use).
bool DeleteOutput(VersionJob& job, const std::wstring& output, std::vector<std::wstring>& setAside) {
    if (!base::DirectoryExists(output)) return true;
    for (const auto& [folder, aside] : job.setAside)
        if (folder == output && ::MoveFileExW(folder.c_str(), aside.c_str(), 0)) {
            setAside.push_back(aside);
            return true;
        }
    if (Folders::DeletePath(output)) return true;
    job.events.Tell(L"删除目录" + output + L"失败!！", L"信息", MB_ICONINFORMATION);
    return false;
}

// The steps written from the release: all of a version the templates do
// not serve, or the Win64 ones beside a template. Each package is one
// step after the packages it requires.
bool GeneratedCompileSteps(VersionJob& job, bool win32, bool win64) {
    SuiteRelease release;
    BuildPlan plan;
    ScriptRequest request;
    if (!PlanRelease(job, release, plan) || !MakeScriptRequest(job, win32, win64, request)) return false;
    ServeFurtherBuilds(job, OperationKind::Compile, release, request);
    const size_t first = job.steps.size();
    for (BuildStep& step : GenerateCompileSteps(release, plan, request)) {
        VersionStep s{nullptr, std::move(step.script), {}, std::move(step.commandLine), std::move(step.platform),
                      std::move(step.name)};
        s.inOrder = false;
        for (size_t need : step.needs) s.needs.push_back(first + need);
        s.exitCodeCounts = !s.commandLine.empty();
        s.ownConsole = s.commandLine.empty() || !kCompilersRunWithoutConsole;
        s.outputs = std::move(step.outputs);
        s.weight = step.weight;
        s.files = std::move(step.files);
        job.steps.push_back(std::move(s));
    }
    for (auto& folder : CompileOutputFolders(request)) job.outputFolders.push_back(std::move(folder));
    job.stagedTrees = CompileOutputTrees(request);
    return true;
}

// A template's compile is one step: its key covers its filled script, the
// compiler, the version include file and every file of the suite's
// component folders (which of their files it reads is not known); its
// outputs are every file of its output tree.
VersionStep TemplateCompileStep(const VersionJob& job, const std::wstring& compiler) {
    VersionStep step{OperationFor(OperationKind::Compile).resource, {}};
    StepFiles& f = step.files;
    f.recordRoot = OutputRoot(job.suite, job.ide.version);
    f.files = {compiler, job.suite.Path() + L"cxVer.inc"};
    for (const wchar_t* folder : SuiteFolders) f.folders.push_back(job.suite.Path() + folder);
    f.outputFolders = {f.recordRoot};
    return step;
}

// A compile of generated steps sets its old output aside (when it deletes
// it first), under a name of its own, and deletes it beside the build: a
// tree of some thousand files takes a while to delete, and every compiler
// of the version would wait for it. What an earlier run set aside and did
// not get to delete (the program ended first) goes with it.
void FindLeftAside(VersionJob& job, const std::wstring& root) {
    WIN32_FIND_DATAW found;
    base::UniqueFind find(::FindFirstFileW((root + kSetAsideMark + L"*").c_str(), &found));
    if (find)
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                job.leftAside.push_back(base::FolderOf(root) + found.cFileName);
        } while (::FindNextFileW(find.get(), &found));
}

void PlanSetAside(VersionJob& job) {
    std::vector<std::wstring> roots = {OutputRoot(job.suite, job.ide.version)};
    if (job.win64) roots.push_back(base::FolderOf(roots[0]) + Win64PlatformName);
    for (const std::wstring& root : roots) {
        if (job.options.deleteBeforeCompile)
            job.setAside.push_back({root, root + kSetAsideMark + RandomScriptName(ScriptNameRandom())});
        FindLeftAside(job, root);
    }
}

std::wstring AsideName(const std::wstring& root) { return root + kSetAsideMark + RandomScriptName(ScriptNameRandom()); }

PreCheck PrepareCompile(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    std::wstring ideFolder = base::Trim(job.ide.folder);
    Folders::BackSlash(ideFolder);

    if (!HasCompiler(job)) return PreCheck::Skip;
    // An update builds first, beside what is installed: the files the IDE
    // loads change only when the whole build succeeds, and only then is the
    // version uninstalled and installed again.
    if (!job.options.update && IsSuiteInstalled(v)) {
        job.events.Tell(std::wstring(kFound) + v + kInstalledAlready + L"\r\n" + kHintUninstallFirst + L"\r\n" +
                            kHintOtherwise,
                        L"警告", MB_ICONINFORMATION);
        return PreCheck::Refuse;
    }
    const bool fromTemplate = DelphiVersion::UsesTemplates(v);
    job.win64 = CompileWin64(job);
    if (fromTemplate && !job.win64) {
        // Only to say what its template does not build.
        ScriptRequest none;
        ServeFurtherBuilds(job, OperationKind::Compile, SuiteRelease{}, none);
    }
    // The template's compile maps the suite to w:; the generated one does
    // not. It rewrites its tree in place: the tree is kept as it was while
    // it runs.
    if (fromTemplate) {
        job.keptTree = OutputRoot(job.suite, v);
        job.steps.push_back(TemplateCompileStep(job, ideFolder + DccExeName));
        job.steps.back().keptTree = job.keptTree;
        if (job.win64) FindLeftAside(job, job.keptTree);
    }
    if ((!fromTemplate || job.win64) && !GeneratedCompileSteps(job, !fromTemplate, job.win64)) return PreCheck::Skip;
    if (!fromTemplate || job.win64) PlanSetAside(job);
    else FindLeftAside(job, job.keptTree);
    if (!fromTemplate) return PreCheck::GoOn;
    // The script maps the suite to w: and unmaps it at its end: a w: that
    // shows another folder would be built into, and its mapping removed.
    if (!BuildDriveUsable(job.suite.WithoutBackSlash())) {
        const std::wstring target = BuildDriveTarget();
        const std::wstring message = L"驱动器 W: 已被占用" + (target.empty() ? L"" : L"（" + target + L"）") +
                                     L"，编译需要用 W: 映射Dev源代码目录。请先释放 W: 后再试！";
        job.events.Status(message);
        job.events.Log(message);
        return PreCheck::Refuse;
    }
    job.placeholders = {{L"%1", DelphiVersion::PackageSuffix(v)},
                        {L"%2", WholeNumber(RadStudioNum(v))},
                        {L"%3", ideFolder + DccExeName},
                        {L"%5", PlatformName}};
    return PreCheck::GoOn;
}

// The old output goes only when the compile is sure to follow; then the
// folders the compilers of the generated steps write into are made.
PreCheck BeforeCompile(VersionJob& job) {
    std::vector<std::wstring> toDelete = job.leftAside;
    // Whatever was set aside goes, however this ends.
    base::ScopeExit deleteAside([&] {
        if (!toDelete.empty()) job.asideDeleted = Folders::DeleteInBackground(toDelete);
    });
    // A run that ended while a template rewrote its tree (the program was
    // ended) left the tree it kept: it comes back first.
    if (!job.keptTree.empty() && base::DirectoryExists(KeptTree(job.keptTree))) {
        const std::wstring aside = AsideName(job.keptTree);
        if (PutKeptTreeBack(job.keptTree, aside)) {
            if (base::DirectoryExists(aside)) toDelete.push_back(aside);
            job.events.Log(L"上次编译没有正常结束，已把编译输出目录" + job.keptTree + L"恢复为那次编译之前的样子。");
        } else {
            job.events.Tell(L"无法把" + KeptTree(job.keptTree) + L"恢复为编译输出目录" + job.keptTree +
                                L"（其中有文件正被使用），请关闭使用它的程序后再试！",
                            L"信息", MB_ICONINFORMATION);
            return PreCheck::Refuse;
        }
    }
    if (job.options.deleteBeforeCompile) {
        const std::wstring output = OutputRoot(job.suite, job.ide.version);
        if (!DeleteOutput(job, output, toDelete)) return PreCheck::Refuse;
        if (job.win64 && !DeleteOutput(job, base::FolderOf(output) + Win64PlatformName, toDelete))
            return PreCheck::Refuse;
    }
    for (const std::wstring& folder : job.outputFolders)
        if (!Folders::MakeFolders(folder)) {
            job.events.Tell(L"创建目录" + folder + L"失败!！", L"信息", MB_ICONINFORMATION);
            return PreCheck::Refuse;
        }
    return PreCheck::GoOn;
}

// The staged files of a build that succeeded as a whole move into their
// final place; otherwise they stay, for the next compile to go on from, and
// the output tree stays as it was. False when a file could not move.
bool CommitStagedOutput(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (!job.wholeBuild) {
        bool staged = false;
        for (const std::wstring& tree : job.stagedTrees) staged = staged || HoldsStagedFiles(tree);
        if (!staged) return true;
        job.events.Log(L"Dev的" + v + L"版本没有全部编译成功，编译输出目录未作任何更改；已编译的文件留在" +
                       StagingRoot(job.stagedTrees.front()) + (job.stagedTrees.size() > 1 ? L"等目录" : L"") +
                       L"中，下次编译从这里继续。");
        return true;
    }
    bool allMoved = true;
    for (const std::wstring& tree : job.stagedTrees) {
        const StagingCommit commit = CommitStaging(tree);
        for (const auto& [from, to] : commit.failed)
            job.events.Log(OperationFor(OperationKind::Compile).errorPrefix + L"无法把" + from + L"移到" + to +
                           L"，编译输出目录不完整，请关闭使用它的程序后重新编译。");
        allMoved = allMoved && commit.failed.empty();
    }
    return allMoved;
}

// The tree a template rewrote, kept as it was: a whole build takes the
// files of it that it did not write again (as a build in place leaves
// them); otherwise it comes back. False (said) when it cannot.
bool SettleKeptTree(VersionJob& job) {
    const std::wstring& tree = job.keptTree;
    if (tree.empty() || !base::DirectoryExists(KeptTree(tree))) return true;
    const std::wstring& prefix = OperationFor(OperationKind::Compile).errorPrefix;
    const std::wstring aside = AsideName(tree);
    if (job.wholeBuild) {
        const std::wstring left = tree + L".kestrune-left-" + RandomScriptName(ScriptNameRandom());
        const bool dropped = DropKeptTree(tree, aside, left);
        if (base::DirectoryExists(aside)) Folders::DeleteInBackground({aside});
        if (!dropped)
            job.events.Log(prefix + L"编译前的输出目录中有文件无法移回" + tree + L"，它们留在" + left + L"中。");
        return dropped;
    }
    if (!PutKeptTreeBack(tree, aside)) {
        job.events.Log(prefix + L"无法把编译输出目录" + tree + L"恢复为编译之前的样子（其中有文件正被使用），"
                                L"下次编译时会再恢复。");
        return false;
    }
    if (base::DirectoryExists(aside)) Folders::DeleteInBackground({aside});
    job.events.Log(L"Dev的" + job.ide.version + L"版本没有全部编译成功，编译输出目录" + tree + L"已恢复为这次编译之前的样子。");
    return true;
}

// A stop: the tree a template was rewriting comes back.
void CompileStopped(VersionJob& job) {
    job.wholeBuild = false;
    SettleKeptTree(job);
}

// An old output tree set aside that could not be deleted beside the build
// is named as one deleted in place is; it stays for the next compile. (The
// engine gives the deletion a while to end before the version does.)
bool AfterCompile(VersionJob& job, reg::RegistryTarget&) {
    const bool settled = SettleKeptTree(job);
    const bool committed = CommitStagedOutput(job) && settled;
    if (!job.asideDeleted.valid()) return committed;
    if (job.asideDeleted.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return committed;  // still at it: not known to have failed
    const std::vector<std::wstring> stayed = job.asideDeleted.get();
    for (const std::wstring& folder : stayed)
        job.events.Log(OperationFor(OperationKind::Compile).errorPrefix + L"删除目录" + folder + L"失败!！");
    return committed && stayed.empty();
}

// ---- Install and uninstall --------------------------------------------------

void RegistryValues(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    job.placeholders = {{L"%1", DelphiVersion::PackageSuffix(v)},
                        {L"%2", RadStudioNum(v)},
                        {L"%4", PlatformName}};
    if (v == L"d7" || v == L"d2007" || v == L"d2010")
        job.rewrites = {{L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\", DelphiVersion::ScriptRegistryRoot(v)}};
}

// The plain warning when no ticked version follows, else the question
// whether to go on with the next one.
PreCheck WarnOrAsk(VersionJob& job, const std::wstring& firstLine, const std::wstring& plainRest,
                   const std::wstring& questionRest) {
    if (job.remaining < 2) {
        job.events.Tell(firstLine + plainRest, L"警告", MB_ICONINFORMATION);
        return PreCheck::EndLoop;
    }
    int answer = job.events.Ask(firstLine + questionRest + L"\r\n" + kSkipQuestion, L"警告",
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return answer == IDYES ? PreCheck::Skip : PreCheck::EndLoop;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return listvalue::SameItem(a, b); }

// The entries of the version's "Known Packages" whose files are in the
// install's BPL folder and that `known` lacks: a package the source no
// longer has is taken back too.
void AddListedFromFolder(const std::wstring& ideKey, const std::wstring& bplFolder, std::vector<KnownPackage>& known) {
    for (const KnownPackage& k : ListedPackages(ideKey + L"\\Known Packages")) {
        if (!SamePath(base::FolderOf(k.bpl), bplFolder + L"\\")) continue;
        if (std::none_of(known.begin(), known.end(), [&](const KnownPackage& o) { return SamePath(o.bpl, k.bpl); }))
            known.push_back(k);
    }
}

// The registry step of a version, written from the registration.
void AddRegistryStep(VersionJob& job, const Registration& g, bool uninstall, bool win32) {
    VersionStep step{nullptr, RegistrationScript(g, CP_ACP, uninstall), RegistryCalls(g, uninstall)};
    step.platform = win32 ? L"" : Win64PlatformName;
    step.name = L"注册表";
    job.steps.push_back(std::move(step));
}

void AddCopyLine(VersionJob& job, bool install, size_t copies, const std::wstring& folder) {
    if (copies)
        job.fileChanges.push_back(install ? L"将把" + std::to_wstring(copies) + L"个64位包文件复制到64位IDE的包目录" + folder
                                          : L"将从64位IDE的包目录" + folder + L"删除" + std::to_wstring(copies) +
                                                L"个包文件");
}

// The registry scripts of a version: the template's (Win32) with a
// generated Win64 one beside it, or all generated from the release (read
// from `releaseFrom`, the paths those of the job's folder). The list values
// an install would extend are checked first, and what it registers is kept
// for its note.
PreCheck RegistryScripts(VersionJob& job, OperationKind kind, bool win64, const SuiteFolder& releaseFrom) {
    const bool install = kind == OperationKind::Install;
    std::vector<std::wstring> copiedFrom;  // the files the 64-bit IDE's copies are made from
    job.registered = NotedInstall{};
    job.registered.suite = job.suite.WithoutBackSlash();
    job.registered.win64 = win64;
    job.copies.clear();
    // What an install registers must be one current build (an update's
    // preview comes before its compile).
    std::vector<RecordedBuild> builds;
    std::wstring compileOptions = win64 ? L" --win64" : L"";
    if (DelphiVersion::UsesTemplates(job.ide.version)) {
        RegistryValues(job);
        job.steps.push_back({OperationFor(kind).resource, {}});
        builds.push_back({OutputRoot(job.suite, job.ide.version), {buildrecord::StepName(PlatformName, L"")}});
        if (win64) {
            ScriptRequest request;
            if (!MakeScriptRequest(job, false, true, request)) return PreCheck::Skip;
            if (install) {
                SuiteRelease release;
                BuildPlan plan;
                if (!PlanRelease(job, release, plan, releaseFrom)) return PreCheck::Skip;
                for (RecordedBuild& b : RecordedBuilds(release, plan, request)) builds.push_back(std::move(b));
            }
            // Only list values: the Win64 packages are no design-time ones.
            AddRegistryStep(job, RegistrationOf(SuiteRelease{}, BuildPlan{}, request), !install, false);
        }
    } else {
        SuiteRelease release;
        BuildPlan plan;
        ScriptRequest request;
        if (!PlanRelease(job, release, plan, releaseFrom) || !MakeScriptRequest(job, true, win64, request))
            return PreCheck::Skip;
        ServeFurtherBuilds(job, kind, release, request);
        KeepForeignCopies(job, kind, release, plan, request);
        if (install) KeepUsersItems(job, request);
        Registration g = RegistrationOf(release, plan, request);
        if (install) builds = RecordedBuilds(release, plan, request);
        compileOptions += std::wstring(request.cpp ? L" --cpp" : L"") + (request.debugDcu ? L" --debug-dcu" : L"");
        if (!install)
            AddListedFromFolder(request.ideKey, OutputFoldersFor(request.suiteFolder, request.suffix, PlatformName).bpl,
                                g.known);
        AddRegistryStep(job, g, !install, true);
        job.fileChanges.clear();
        job.files.clear();
        for (const FileCopy& c : g.copies) {
            copiedFrom.push_back(c.from);
            job.copies.push_back({c.from, c.to});
            job.files.push_back(install ? FileChange{true, c.from, c.to} : FileChange{false, {}, c.to});
        }
        AddCopyLine(job, install, g.copies.size(), request.ide64PackageFolder);
        // What the install registers, for its note.
        NotedInstall& n = job.registered;
        n.listed = true;
        n.cpp = request.cpp;
        n.debugDcu = request.debugDcu;
        for (const KnownPackage& k : g.known) n.known.push_back(k.bpl);
        for (const KnownPackage& k : g.known64) n.known64.push_back(k.bpl);
        const std::wstring base = request.ideKey + L"\\";
        for (const PathAddition& a : g.additions)
            for (const auto& item : a.items)
                n.items.push_back({a.key.substr(base.size()), a.valueName, item});
        for (const FileCopy& c : g.copies) n.copies.push_back({c.to, InstallNote::FileDigest(c.from)});
    }
    if (!install) return PreCheck::GoOn;
    // What the install's own calls register and leave, played alone on the
    // registry as it is now. Calls that cannot be read or played are
    // refused, with the reason, when the version's changes are worked out.
    std::vector<reg::RegistryCall> calls;
    std::wstring unplayed;
    if (!RegistryStepCalls(job, OperationFor(kind), calls, unplayed)) return PreCheck::GoOn;
    reg::RegistryPicture alone;
    for (const reg::RegistryCall& call : calls) reg::ApplyCall(alone, call, unplayed);
    if (!RegisteredFilesExist(job, copiedFrom, calls)) return PreCheck::Skip;
    if (!(job.options.update && job.options.dryRun) && !BuildIsCurrent(job, builds, compileOptions))
        return PreCheck::Skip;
    if (!PathValuesFit(job, reg::ChangesOf(alone, DelphiVersion::RegistryBaseKey(job.ide.version))))
        return PreCheck::Skip;
    return PreCheck::GoOn;
}

PreCheck RegistryScripts(VersionJob& job, OperationKind kind, bool win64) {
    return RegistryScripts(job, kind, win64, job.suite);
}

// The 64-bit IDE's copies the note names that an uninstall may delete: each
// one whose bytes are still those the install wrote, and none while another
// user of the machine may still load them (or nothing can be known of one).
std::vector<FileCopy> NotedCopiesToDelete(VersionJob& job, const NotedInstall& note, const std::wstring& ideKey) {
    std::vector<FileCopy> out;
    const std::wstring& v = job.ide.version;
    std::vector<const NotedInstall::Copy*> there;
    for (const auto& c : note.copies)
        if (base::FileExists(c.path)) there.push_back(&c);
    if (there.empty()) return out;
    const std::wstring folder = base::FolderOf(there.front()->path);
    if (!KeepForOtherUsers(job, ideKey, folder, there.size()))
        for (const NotedInstall::Copy* c : there) {
            if (InstallNote::FileDigest(c->path) == c->digest) {
                out.push_back({L"", c->path});
                continue;
            }
            NoteVersion(job, L"Delphi " + v + L"的64位IDE的包目录中的" + c->path +
                                 L"已不是本程序安装时复制的文件（内容已改变），保留此文件。");
        }
    return out;
}

// An uninstall of what the note says was installed: its entries and items
// as far as the registry still holds them, and the copies it may delete.
// Where the folder given now has no package of an entry, it says so.
PreCheck NotedUninstall(VersionJob& job, const NotedInstall& note, const SuiteFolder& given) {
    const std::wstring& v = job.ide.version;
    ScriptRequest request;
    if (!MakeScriptRequest(job, true, note.win64 && DelphiVersion::HasWin64(v), request)) return PreCheck::Skip;
    Registration g;
    g.ideKey = request.ideKey;
    g.suiteFolder = request.suiteFolder;
    const std::wstring base = request.ideKey + L"\\";
    auto listed = [](const std::vector<std::wstring>& names, const std::wstring& key) {
        std::vector<KnownPackage> out;
        const std::vector<KnownPackage> now = ListedPackages(key);
        for (const auto& name : names)
            for (const KnownPackage& k : now)
                if (SamePath(k.bpl, name)) out.push_back(k);
        return out;
    };
    g.known = listed(note.known, base + L"Known Packages");
    AddListedFromFolder(request.ideKey, OutputFoldersFor(request.suiteFolder, request.suffix, PlatformName).bpl, g.known);
    g.known64 = listed(note.known64, base + KnownPackages64Key);
    for (const auto& i : note.items) {
        const std::wstring key = base + i.key;
        const std::vector<std::wstring> items = listvalue::SplitList(CurrentListValue(key, i.valueName));
        if (std::none_of(items.begin(), items.end(), [&](const std::wstring& n) { return listvalue::SameItem(n, i.item); }))
            continue;
        auto same = [&](const PathAddition& a) { return SamePath(a.key, key) && SamePath(a.valueName, i.valueName); };
        auto at = std::find_if(g.additions.begin(), g.additions.end(), same);
        if (at == g.additions.end()) g.additions.push_back({key, i.valueName, {i.item}});
        else at->items.push_back(i.item);
    }
    g.copies = NotedCopiesToDelete(job, note, request.ideKey);
    if (!g.copies.empty()) g.copyFolder = base::FolderOf(g.copies.front().to);
    AddRegistryStep(job, g, true, true);
    job.fileChanges.clear();
    AddCopyLine(job, false, g.copies.size(), g.copyFolder.empty() ? g.copyFolder : g.copyFolder.substr(0, g.copyFolder.size() - 1));

    // Entries the given folder's release no longer has a package for.
    if (given.Empty()) return PreCheck::GoOn;
    const SuiteRelease release = ReadSuiteRelease(given.Path(), request.suffix, ReleaseSymbols(v));
    if (!release.Covers()) return PreCheck::GoOn;
    std::vector<std::wstring> gone;
    for (const auto& name : note.known) {
        const std::wstring file = base::FileNameOf(name);
        if (std::none_of(release.packages.begin(), release.packages.end(), [&](const PackageFile& p) {
                return SamePath(p.BplFileName(request.packageVersion), file);
            }))
            gone.push_back(file);
    }
    if (!gone.empty()) {
        std::wstring names;
        for (size_t i = 0; i < gone.size() && i < 3; ++i) names += (i ? L"、" : L"") + gone[i];
        if (gone.size() > 3) names += L"等";
        NoteVersion(job, L"安装记录中Dev的" + v + L"版本有" + std::to_wstring(gone.size()) + L"个包在Dev源代码目录" +
                             given.WithoutBackSlash() + L"中已没有（" + names + L"），仍按安装记录卸载。");
    }
    return PreCheck::GoOn;
}

// What an uninstall takes back: what the install note says was installed,
// from the folder it was installed from, whatever folder is given (said
// when they differ). Without a note that lists it: the release's entries,
// read from the noted folder (or the given one when that one is gone).
PreCheck UninstallScripts(VersionJob& job, bool tell) {
    const std::wstring& v = job.ide.version;
    const std::optional<NotedInstall> note = SuiteRegistration::ReadNote(v);
    const SuiteFolder given = job.suite;
    if (note && !note->suite.empty() && !SamePath(note->suite, given.WithoutBackSlash())) {
        if (tell)
            NoteVersion(job, L"安装记录表明Dev的" + v + L"版本是从" + note->suite + L"安装的，不是所给的" +
                                 given.WithoutBackSlash() + L"，按安装记录卸载。");
        job.suite = SuiteFolder(note->suite);
    }
    if (note && note->listed && !DelphiVersion::UsesTemplates(v))
        return NotedUninstall(job, *note, tell ? given : SuiteFolder());
    const bool win64 = DelphiVersion::HasWin64(v) && (note ? note->win64 : Win64Built(job));
    return RegistryScripts(job, OperationKind::Uninstall, win64,
                           base::DirectoryExists(job.suite.WithoutBackSlash()) ? job.suite : given);
}

bool AfterUninstall(VersionJob& job, reg::RegistryTarget& target);

// The 64-bit IDE's copies this install makes that are not there with the
// bytes it would write: the install copies them again, the registry as it is.
bool CopiesMissing(VersionJob& job) {
    std::vector<std::pair<std::wstring, std::wstring>> missing;
    for (const auto& [from, to] : job.copies)
        if (!base::FileExists(to) || InstallNote::FileDigest(to) != InstallNote::FileDigest(from))
            missing.push_back({from, to});
    if (missing.empty()) return false;
    Registration g;
    g.copyFolder = base::FolderOf(missing.front().second);
    g.copyFolder.pop_back();
    for (const auto& [from, to] : missing) g.copies.push_back({from, to});
    job.steps.clear();
    job.stepsChanged = true;
    AddRegistryStep(job, g, false, true);
    job.steps.back().name = L"复制文件";
    job.fileChanges.clear();
    AddCopyLine(job, true, missing.size(), g.copyFolder);
    NoteVersion(job, L"Dev的" + job.ide.version + L"版本的注册表已按相同方式安装，但64位IDE的包目录中缺少" +
                         std::to_wstring(missing.size()) + L"个包文件（或内容不同），将重新复制。");
    return true;
}

// An uninstall that would leave the suite's design packages registered
// (entries of another folder or tool) does not pass for done: it names them.
PreCheck SuitePackagesLeft(VersionJob& job) {
    std::vector<std::wstring> deleted;
    bool known = false;  // the calls are the step's data (not a template's, read later)
    for (const VersionStep& step : job.steps)
        for (const reg::RegistryCall& c : step.calls) {
            known = true;
            if (c.form == reg::RegistryCall::Delete && c.keyPath.ends_with(L"\\Known Packages")) deleted.push_back(c.name);
        }
    if (!known || DelphiVersion::UsesTemplates(job.ide.version)) return PreCheck::GoOn;
    std::vector<std::wstring> left;
    bool takesAny = false;  // of the entries there now
    for (const KnownPackage& k : ListedPackages(DelphiVersion::RegistryBaseKey(job.ide.version) + L"\\Known Packages")) {
        const bool taken =
            std::any_of(deleted.begin(), deleted.end(), [&](const std::wstring& d) { return SamePath(d, k.bpl); });
        takesAny = takesAny || taken;
        const std::wstring file = base::LowerAscii(base::FileNameOf(k.bpl));
        if (file.find(L"dclcx") == std::wstring::npos && file.find(L"dcldx") == std::wstring::npos) continue;
        if (!taken) left.push_back(k.bpl);
    }
    if (left.empty()) return PreCheck::GoOn;
    std::wstring names;
    for (size_t i = 0; i < left.size() && i < 3; ++i) names += (i ? L"、" : L"") + left[i];
    if (left.size() > 3) names += L"等";
    const std::wstring message = L"Dev的" + job.ide.version + L"版本的Known Packages中有" + std::to_wstring(left.size()) +
                                 L"个Dev的包不是按安装记录或此Dev源代码目录安装的（" + names + L"），卸载后仍会留下，请自行删除它们。";
    if (takesAny) {
        NoteVersion(job, message);
        return PreCheck::GoOn;
    }
    RefuseVersion(job, message + L"此版本未卸载！");
    return PreCheck::Skip;
}

// The parts the version is installed with that this install would leave
// out, named; it goes on only when the user says so.
PreCheck AskForDroppedParts(VersionJob& job, const InstalledParts& wanted, bool wantedIde64) {
    const NotedInstall& n = job.registered;
    std::vector<std::wstring> dropped;
    if (wanted.win64 && DelphiVersion::HasWin64(job.ide.version) && !n.win64) dropped.push_back(L"64位版本");
    if (wantedIde64 && n.known64.empty() && n.win64) dropped.push_back(L"64位IDE的包");
    if (wanted.cpp && n.listed && !n.cpp) dropped.push_back(L"C++Builder文件");
    if (wanted.debugDcu && n.listed && !n.debugDcu) dropped.push_back(L"调试版DCU");
    if (dropped.empty()) return PreCheck::GoOn;
    std::wstring names;
    for (const auto& d : dropped) names += (names.empty() ? L"" : L"、") + d;
    const std::wstring message = L"Dev的" + job.ide.version + L"版本现在安装有" + names + L"，这次安装将不再包括（原因见日志）。";
    if (job.options.dryRun) {
        NoteVersion(job, message);
        return PreCheck::GoOn;
    }
    const int answer = job.events.Ask(message + L"\r\n是否仍然安装？", L"警告", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDYES) return PreCheck::GoOn;
    RefuseVersion(job, message + L"此版本未安装。");
    return PreCheck::Skip;
}

PreCheck PrepareInstall(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (!HasCompiler(job)) return PreCheck::Skip;
    // An update's preview comes before its compile.
    if (!job.options.update && !base::DirectoryExists(OutputRoot(job.suite, v))) {
        std::wstring first = std::wstring(kFound) + v + L"版本未编译。请点击\"编译\"按钮编译后再试！！";
        return WarnOrAsk(job, first, L"", L"");
    }
    // The parts the version is installed with stay; the options add to them.
    InstalledParts wanted = job.kept;
    bool wantedIde64 = false;
    if (IsSuiteInstalled(v)) {
        if (const std::optional<NotedInstall> note = SuiteRegistration::ReadNote(v)) {
            wanted = {wanted.win64 || note->win64, wanted.cpp || note->cpp, wanted.debugDcu || note->debugDcu};
            wantedIde64 = !note->known64.empty();
            job.options = WithParts(job.options, wanted);
        }
        // What installing again changes: the uninstall undone, then the install.
        const SuiteFolder suite = job.suite;
        const PreCheck undo = UninstallScripts(job, false);
        job.suite = suite;
        if (undo != PreCheck::GoOn) return PreCheck::Skip;
        job.undoScripts = std::move(job.steps);
        job.steps.clear();
        job.undoAfterScripts = AfterUninstall;
    }
    bool win64 = job.options.win64 && DelphiVersion::HasWin64(v);
    if (win64 && !Win64Built(job)) {
        NoteVersion(job, std::wstring(kFound) + v + L"版本未编译64位版本，只安装32位版本。");
        win64 = false;
    }
    job.win64 = win64;
    const PreCheck check = RegistryScripts(job, OperationKind::Install, win64);
    if (check != PreCheck::GoOn) return check;
    return AskForDroppedParts(job, wanted, wantedIde64);
}

// A line for the log and the status: the operation ends as a stop does.
PreCheck RefuseWith(VersionJob& job, const std::wstring& message) {
    job.events.Status(message);
    job.events.Log(message);
    return PreCheck::Refuse;
}

// The IDE's keys the scripts touch, exported before anything is written.
PreCheck BackUpSettings(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    std::wstring error;
    const std::wstring folder = BackupFolder::DefaultFolder();
    const std::wstring file =
        folder.empty() ? std::wstring() : BackupFolder::Backup(v, SuiteRegistration::BackedUpKeys(v), folder, error);
    if (file.empty())
        return RefuseWith(job, L"备份Dev的" + v + L"版本的注册表设置失败" + (error.empty() ? L"" : L"（" + error + L"）") +
                                   L"，此版本未作任何更改！");
    job.backupFile = file;
    job.events.Log(L"已将Dev的" + v + L"版本的注册表设置备份到：" + file);
    RunningNote::AddBackup(file);
    return PreCheck::GoOn;
}

// An installed version: nothing to do when installing again changes
// nothing; otherwise it is refused as before (an update goes on: its
// uninstall comes first).
PreCheck InstallChangesKnown(VersionJob& job) {
    const std::wstring& v = job.ide.version;
    if (job.undoScripts.empty() || job.options.update) return PreCheck::GoOn;
    if (job.changes.Empty()) {
        // The registry as this install leaves it; files it names may still be gone.
        if (CopiesMissing(job)) return PreCheck::GoOn;
        const std::wstring message = L"Dev的" + v + L"版本已按相同方式安装，无需修改。";
        job.events.Status(message);
        job.events.Log(message);
        return PreCheck::Done;
    }
    std::wstring first = std::wstring(kFound) + v + kInstalledAlready;
    return WarnOrAsk(job, first, std::wstring(L"\r\n") + kHintUninstallFirst + L"\r\n" + kHintOtherwise,
                     L"\r\n如确认是使用本工具安装的，请点击\"卸载\"按钮卸载后再试；如其他方法安装的，请自行卸载完毕后再试。");
}

PreCheck BeforeInstall(VersionJob& job) {
    if (BackUpSettings(job) != PreCheck::GoOn) return PreCheck::Refuse;
    std::wstring error;
    if (SuiteRegistration::CheckNote(job.ide.version, error) == SuiteRegistration::NoteState::Invalid) {
        // Nothing of it is used: the state before this install is noted anew.
        job.events.Log(L"Dev的" + job.ide.version + L"版本的安装记录无效（" + error + L"），已丢弃并重新记录。");
        InstallNote::Discard(job.ide.version);
    }
    if (!SuiteRegistration::Record(job.ide.version, error))
        return RefuseWith(job, L"记录Dev的" + job.ide.version + L"版本安装前的注册表设置失败（" + error +
                                   L"），此版本未作任何更改！");
    return PreCheck::GoOn;
}

bool AfterInstall(VersionJob& job, reg::RegistryTarget& target) {
    std::wstring error;
    NotedInstall registered = job.registered;
    registered.suite = job.suite.WithoutBackSlash();
    registered.win64 = job.win64;
    if (!SuiteRegistration::AfterInstall(job.ide.version, registered, error, target)) {
        job.events.Log(OperationFor(OperationKind::Install).errorPrefix + error);
        return false;
    }
    // Read back once the scripts ran: every file the install registered is there.
    if (&target != &reg::LiveRegistry()) return true;
    std::vector<std::wstring> missing;
    for (const auto* list : {&registered.known, &registered.known64})
        for (const auto& file : *list)
            if (!base::FileExists(file)) missing.push_back(file);
    for (const auto& file : missing)
        job.events.Log(OperationFor(OperationKind::Install).errorPrefix + L"已注册的文件不存在：" + file);
    return missing.empty();
}

bool AfterUninstall(VersionJob& job, reg::RegistryTarget& target) {
    std::wstring error;
    SuiteRegistration::Given given;
    if (SuiteRegistration::AfterUninstall(job.ide.version, job.suite.WithoutBackSlash(), given, error, target))
        return true;
    job.events.Log(OperationFor(OperationKind::Uninstall).errorPrefix + error);
    return false;
}

PreCheck PrepareUninstall(VersionJob& job) {
    // No compiler needed: taking the registration back runs none.
    const std::wstring& v = job.ide.version;
    if (!IsSuiteInstalled(v)) {
        job.events.Tell(std::wstring(kFound) + v + L"版本未安装，无需卸载！！", L"信息", MB_ICONINFORMATION);
        return PreCheck::Done;
    }
    const PreCheck check = UninstallScripts(job, true);
    if (check != PreCheck::GoOn) return check;
    return SuitePackagesLeft(job);
}

// A row with the texts every operation makes alike from its verb.
Operation WithVerb(const std::wstring& verb, Operation row) {
    row.idleCaption = verb;
    row.stopCaption = L"终止" + verb;
    row.userStopMessage = verb + L"工作已被用户确认终止!!";
    row.errorStopMessage = verb + L"中遇到错误按您的设置已自动退出！！！";
    row.errorPrefix = L"【" + verb + L"错误】：";
    row.headerPrefix = L"正在" + verb + L"Dev的";
    row.successSuffix = L"版本已成功" + verb + L"！！";
    row.completionMessage = verb + L"工作全部完成谢谢合作！";
    row.errorsLineMiddle = L"版本" + verb + L"结束，但有";
    row.completionWithErrors = verb + L"工作已结束，但有版本" + verb + L"时出现错误，请查看日志！";
    row.completionNotDone = verb + L"工作已结束，但以下版本未" + verb + L"：";
    row.notDoneWithErrors = L"；另有版本" + verb + L"时出现错误";
    return row;
}

}  // namespace

std::wstring VersionEndLine(const Operation& op, const std::wstring& version, int errorLines) {
    if (errorLines == 0 || op.errorsLineMiddle.empty()) return L"Dev 的" + version + op.successSuffix;
    return L"Dev 的" + version + op.errorsLineMiddle + std::to_wstring(errorLines) + L"处错误！！";
}

std::wstring CompletionLine(const Operation& op, int versionsWithErrors, const std::vector<std::wstring>& notDone) {
    if (notDone.empty())
        return versionsWithErrors && !op.completionWithErrors.empty() ? op.completionWithErrors : op.completionMessage;
    std::wstring names;
    for (const auto& v : notDone) names += (names.empty() ? L"" : L"、") + v;
    return op.completionNotDone + names + (versionsWithErrors ? op.notDoneWithErrors : L"") + L"，请查看日志！";
}

PrepareFunction Preparing(std::function<PreCheck(VersionJob& plan)> check) {
    return [check = std::move(check)](const VersionInputs& in, JobEvents& events) {
        PreparedVersion out{PreCheck::GoOn, VersionJob{in.ide, in.suite, in.options, in.remaining, events, {}, {}, {}}};
        out.plan.kept = in.kept;
        out.check = check(out.plan);
        return out;
    };
}

const Operation& OperationFor(OperationKind kind) {
    // What tells the rows apart beyond their verb; the last line of each row
    // holds its steps (prepare, before and after the scripts).
    static const Operation rows[] = {
        WithVerb(L"编译",
                 {.kind = OperationKind::Compile,
                  .resource = L"rc_Compile",
                  .focusAfter = OperationKind::Install,
                  .suitePlaceholder = L"%4", .pathPlaceholders = {L"%3"}, .templateMapsBuildDrive = true,
                  .prepare = Preparing(PrepareCompile), .beforeScripts = BeforeCompile, .afterScripts = AfterCompile,
                  .whenStopped = CompileStopped}),
        WithVerb(L"安装",
                 {.kind = OperationKind::Install,
                  .resource = L"rc_Install",
                  .focusAfter = OperationKind::Install,
                  .suitePlaceholder = L"%3",
                  .confirmText = L"请您确认是否安装Dev控件？", .confirmCaption = L"安装",
                  .confirmWithChangesOnly = true,
                  .needsRegistryTool = true, .changesRegistry = true, .checksLoads = true,
                  .prepare = Preparing(PrepareInstall), .beforeScripts = BeforeInstall, .afterScripts = AfterInstall,
                  .changesKnown = InstallChangesKnown}),
        WithVerb(L"卸载",
                 {.kind = OperationKind::Uninstall,
                  .resource = L"rc_UnInstall",
                  .focusAfter = OperationKind::Uninstall,
                  .suitePlaceholder = L"%3",
                  .confirmText = L"请您确认是否卸载已安装的Dev控件？", .confirmCaption = L"卸载",
                  .needsRegistryTool = true, .changesRegistry = true,
                  .prepare = Preparing(PrepareUninstall), .beforeScripts = BackUpSettings, .afterScripts = AfterUninstall}),
    };
    return rows[static_cast<int>(kind)];
}
