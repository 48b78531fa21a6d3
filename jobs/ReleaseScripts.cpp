/*
 * Settles, for one IDE version, what the scripts of a compile, install or uninstall are to do and
 * whether the version can go ahead. PlanRelease reads the packages and plans their build, and
 * MakeScriptRequest fills the basic ScriptRequest. ServeFurtherBuilds then decides on the C++,
 * debug and 64-bit IDE parts, and KeepForeignCopies, which relies on that decision, and
 * KeepUsersItems mark what is not ours. RegisteredFilesExist, BuildIsCurrent and PathValuesFit are
 * checks that report their reason to the job's events before they answer false.
 */
#include "jobs/ReleaseScripts.h"

#include <algorithm>

#include "jobs/BuildRecord.h"
#include "jobs/ResolvedStep.h"
#include "jobs/ScriptJob.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "environment/IdeDiscovery.h"
#include "environment/OtherUsers.h"
#include "environment/SuiteRegistration.h"
#include "files/Folders.h"
#include "registry/ListValue.h"
#include "registry/Registry.h"
#include "registry/ToolArguments.h"
#include "base/Exceptions.h"
#include "base/Text.h"

#include <algorithm>

namespace {

std::wstring BinFolder(const VersionJob& job) {
    std::wstring folder = base::Trim(job.ide.folder);
    Folders::BackSlash(folder);
    return folder;
}

// A list value's text now; a value the registry edit tool would refuse
// (not text) counts as empty here, the tool itself then says why.
std::wstring CurrentValue(const std::wstring& key, const std::wstring& name) {
    reg::RegValue value;
    reg::LiveRegistry().Read(key, name, value);
    return reg::TextOf(value);
}

}  // namespace

std::wstring CurrentListValue(const std::wstring& key, const std::wstring& name) { return CurrentValue(key, name); }

// In a package list the value's name is the package's path and its data the description, so each
// pair comes out in that order.
std::vector<KnownPackage> ListedPackages(const std::wstring& key) {
    std::vector<KnownPackage> out;
    // A list that cannot be read holds nothing to take back.
    reg::KeyContents list;
    reg::ReadKey(HKEY_CURRENT_USER, key, list);
    for (const auto& [name, value] : list.values) out.push_back({name, reg::TextOf(value)});
    return out;
}

// Goes to the status as well as the log, since it ends the work on this version; NoteVersion only
// logs, for remarks after which the work goes on. It reports and no more: the caller must still
// return false or stop.
void RefuseVersion(VersionJob& job, const std::wstring& message) {
    job.events.Status(message);
    job.events.Log(message);
}

void NoteVersion(VersionJob& job, const std::wstring& message) { job.events.Log(message); }

// The 64-bit IDE asked for (--win64, 64位) and not served: said, and the
// version is not done as asked.
void PassOver64BitIde(VersionJob& job, const std::wstring& message) {
    NoteVersion(job, message);
    const std::wstring part = L"64位IDE";
    // The part is entered once, however many reasons come up for it, while the note and the event
    // go out each time.
    if (std::find(job.partsPassedOver.begin(), job.partsPassedOver.end(), part) == job.partsPassedOver.end())
        job.partsPassedOver.push_back(part);
    job.events.PartPassedOver(job.ide.version, part, message);
}

// Looks for the 32-bit compiler alone, whatever platforms were asked for.
bool HasCompiler(VersionJob& job) {
    const std::wstring compiler = BinFolder(job) + DccExeName;
    if (base::FileExists(compiler)) return true;
    RefuseVersion(job, L"Delphi " + job.ide.version + L"的bin目录中没有命令行编译器" + DccExeName +
                           L"（社区版等版本不带命令行编译器），此版本无法编译或安装，已跳过！");
    return false;
}

// Judged by the presence of the Win64 package folder, not by what is in it.
bool Win64Built(const VersionJob& job) {
    const std::wstring suffix = DelphiVersion::PackageSuffix(job.ide.version);
    return base::DirectoryExists(OutputFoldersFor(job.suite.WithoutBackSlash(), suffix, Win64PlatformName).bpl);
}

// Fills names, platforms and paths only; cpp, debugDcu and ide64 are left to ServeFurtherBuilds.
// After false the request may be half filled and is not to be used.
bool MakeScriptRequest(VersionJob& job, bool win32, bool win64, ScriptRequest& request) {
    const std::wstring& v = job.ide.version;
    request.suffix = DelphiVersion::PackageSuffix(v);
    request.packageVersion = DelphiVersion::PackageVersion(v);
    request.ideKey = DelphiVersion::RegistryBaseKey(v);
    request.win32 = win32;
    request.win64 = win64;
    const std::wstring bin = BinFolder(job);
    // A batch file is read in a code page, so each path must be expressible in it, if need be by
    // its short name. Each row pairs a path with the member it fills. The first path that cannot
    // be expressed refuses the version, and the 64-bit compiler's path is converted even when
    // win64 is off.
    struct Path {
        std::wstring value;
        std::wstring* out;
    } paths[] = {{job.suite.WithoutBackSlash(), &request.suiteFolder},
                 {bin + DccExeName, &request.dcc32},
                 {bin + Dcc64ExeName, &request.dcc64}};
    for (const Path& p : paths) {
        if (!ToScriptCodePage(p.value, CP_ACP, *p.out)) {
            RefuseVersion(job, L"路径中含有当前系统代码页无法表示的字符，且没有可用的短文件名，无法生成批处理文件：" +
                                   p.value);
            return false;
        }
    }
    return true;
}

namespace {

// A Win64 design-time package of the release is in the output: the compile
// built them for the 64-bit IDE.
bool Ide64Built(const VersionJob& job, const SuiteRelease& release, const ScriptRequest& request) {
    // The first package found answers. This tells that the 64-bit IDE was served at all, not that
    // each of its packages was built; BuildIsCurrent looks at the single steps.
    const OutputFolders f = OutputFoldersFor(job.suite.WithoutBackSlash(), request.suffix, Win64PlatformName);
    for (const PackageFile& p : release.packages)
        if (p.IsDesignTime() && base::FileExists(f.bpl + L"\\" + p.BplFileName(request.packageVersion))) return true;
    return false;
}

// The caller picks the folder with a pointer to a member, such as &OutputFolders::hpp, so the
// Win32 tree is worked out in one place.
std::wstring Win32Folder(const VersionJob& job, const ScriptRequest& request, std::wstring OutputFolders::*folder) {
    return OutputFoldersFor(job.suite.WithoutBackSlash(), request.suffix, PlatformName).*folder;
}

// A list value of the request's additions holds an item the install adds:
// what an uninstall takes back, whether or not the output is still there.
bool Registered(const ScriptRequest& request, const std::wstring& valueName) {
    // One matching item under one key is enough. Items are compared with SameItem, the same rule
    // the other list checks here use.
    for (const PathAddition& a : InstallPathAdditions(request)) {
        if (a.valueName != valueName) continue;
        const std::vector<std::wstring> items = listvalue::SplitList(CurrentValue(a.key, a.valueName));
        for (const auto& item : a.items)
            for (const auto& now : items)
                if (listvalue::SameItem(item, now)) return true;
    }
    return false;
}

// One of the release's design-time packages is in the 64-bit IDE's list
// with the path the install gives it.
bool Ide64Registered(const SuiteRelease& release, const ScriptRequest& request) {
    // A list that cannot be read names none of ours.
    reg::KeyContents list;
    reg::ReadKey(HKEY_CURRENT_USER, request.ideKey + L"\\" + KnownPackages64Key, list);
    for (const PackageFile& p : release.packages) {
        if (!p.IsRegistered() || !p.IsDesignTime()) continue;
        // The request's folder must be set before this is asked: with an empty one the path would
        // be "\name.bpl" and match no entry the install made.
        const std::wstring path = request.ide64PackageFolder + L"\\" + p.BplFileName(request.packageVersion);
        for (const auto& [name, description] : list.values)
            if (listvalue::SameItem(name, path)) return true;
    }
    return false;
}

}  // namespace

// Narrows what the options ask to what can be done, each kind by its own evidence: a compile goes
// by the compilers the IDE has, an install by what the output folders hold, an uninstall by what
// the registry lists hold now, whatever the options say.
void ServeFurtherBuilds(VersionJob& job, OperationKind kind, const SuiteRelease& release, ScriptRequest& request) {
    const std::wstring& v = job.ide.version;
    const JobOptions& o = job.options;
    const bool compile = kind == OperationKind::Compile, install = kind == OperationKind::Install;
    const std::wstring found = L"系统检测发现Dev的" + v + L"版本";
    // Cleared first, so that each early return below leaves off the parts it did not get to.
    request.cpp = request.debugDcu = request.ide64 = false;
    // The templates' versions build as their scripts say, nothing more.
    if (DelphiVersion::UsesTemplates(v)) {
        if (compile && o.cppBuilder) NoteVersion(job, L"Delphi " + v + L"由内置脚本编译，不生成C++Builder文件。");
        if (compile && o.debugDcu) NoteVersion(job, L"Delphi " + v + L"由内置脚本编译，不编译调试版DCU。");
        return;
    }

    if (compile) {
        request.cpp = o.cppBuilder && job.ide.hasCppBuilder;
        if (o.cppBuilder && !job.ide.hasCppBuilder)
            NoteVersion(job, L"Delphi " + v + L"的bin目录中没有C++Builder的编译器（bcc32.exe、bcc32c.exe、bcc64.exe），"
                                              L"不生成C++Builder文件。");
        request.debugDcu = o.debugDcu;
    } else if (install) {
        // An install adds a part only when it is both built and asked for. Built but not asked for
        // is passed over in silence; asked for but not built gets a note.
        const bool cppBuilt = base::DirectoryExists(Win32Folder(job, request, &OutputFolders::hpp));
        const bool debugBuilt = base::DirectoryExists(Win32Folder(job, request, &OutputFolders::debugDcu));
        request.cpp = cppBuilt && o.cppBuilder;
        request.debugDcu = debugBuilt && o.debugDcu;
        if (o.cppBuilder && !cppBuilt) NoteVersion(job, found + L"未生成C++Builder文件，不加入C++的包含路径和库路径。");
        if (o.debugDcu && !debugBuilt) NoteVersion(job, found + L"未编译调试版DCU，不加入\"Debug DCU Path\"。");
    } else {
        // What the install added, as the IDE's lists hold it now.
        ScriptRequest probe = request;
        // The flags were cleared above, so a copy with both on is used to ask which items an
        // install with these parts would have added.
        probe.cpp = probe.debugDcu = true;
        // The first row's include path stands for all the C++ additions: if one of our items is in
        // it, the whole part is taken back.
        request.cpp = Registered(probe, CppPathValueRows.front().includePath);
        request.debugDcu = Registered(probe, DebugDcuPathValue);
    }

    // The 64-bit IDE comes with Win64 alone; an uninstall looks whether it
    // has our packages whatever the IDE is now.
    if (!request.win64) return;
    // A compile needs only to know whether the IDE has a 64-bit form. An install into an IDE
    // without one ends here with ide64 false and no note. An uninstall goes on even then, since
    // our packages may still be listed.
    if (compile || (install && !job.ide.has64BitIde)) {
        request.ide64 = compile && job.ide.has64BitIde;
        return;
    }
    if (install && !Ide64Built(job, release, request)) {
        PassOver64BitIde(job, found + L"未为64位IDE编译设计期包，不安装到64位IDE。");
        return;
    }
    const std::wstring documents = IdePlatforms::PublicDocumentsFolder();
    std::wstring folder;
    // With no public documents folder, or a path the code page cannot express, ide64 stays false.
    // Only an install reports this.
    if (documents.empty() ||
        !ToScriptCodePage(IdePlatforms::StudioFolder(documents, v) + L"\\" + Ide64PackageFolder, CP_ACP, folder)) {
        if (install)
            PassOver64BitIde(job, L"找不到Delphi " + v + L"的64位IDE的包目录（公用文档中的" + StudioPublicFolder +
                                 L"），不安装到64位IDE。");
        return;
    }
    request.ide64PackageFolder = folder;
    // An uninstall takes back what the 64-bit IDE's list holds of ours, and
    // only then the copies beside it.
    request.ide64 = install || Ide64Registered(release, request);
}

// Must follow ServeFurtherBuilds, which sets ide64 and the package folder. A file already at a
// copy's destination that cannot be shown to be ours has a different effect by kind: an install
// gives up the 64-bit IDE part, while an uninstall lists the file in ide64Kept and goes on.
void KeepForeignCopies(VersionJob& job, OperationKind kind, const SuiteRelease& release, const BuildPlan& plan,
                       ScriptRequest& request) {
    request.ide64Kept.clear();
    if (!request.ide64 || kind == OperationKind::Compile) return;
    const bool install = kind == OperationKind::Install;
    // Both must hold: our note says Win64 was installed, and the IDE's list still names one of our
    // packages. A version without a note counts as not noted.
    const bool noted = SuiteRegistration::NotedWin64(job.ide.version).value_or(false) && Ide64Registered(release, request);
    // The copies there come from our own earlier install, so a new install need not compare them.
    if (noted && install) return;
    std::vector<std::wstring> kept;
    const std::vector<FileCopy> copies = Ide64PackageCopies(release, plan, request);
    if (!install) {
        size_t there = 0;
        // Each test adds 0 or 1, so this counts the copies that are really in the folder.
        for (const FileCopy& c : copies) there += base::FileExists(c.to);
        // The folder is shared by the machine's users, so when KeepForOtherUsers answers true all
        // the copies stay and none is compared. If no copy is there, the other users are not
        // looked up at all.
        if (there && KeepForOtherUsers(job, request.ideKey, request.ide64PackageFolder, there)) {
            for (const FileCopy& c : copies) kept.push_back(c.to);
            request.ide64Kept = std::move(kept);
            return;
        }
    }
    for (const FileCopy& c : copies) {
        if (!base::FileExists(c.to)) continue;
        std::string ours, there;
        // A file with the same bytes as our output is taken as ours, noted or not. If either file
        // cannot be read, nothing is proved and the tests below decide.
        if (base::ReadFileBytes(c.from, ours) && base::ReadFileBytes(c.to, there) && ours == there) continue;
        // Noted copies whose output is gone: what the install copied goes.
        if (noted && !base::FileExists(c.from)) continue;
        if (install) {
            PassOver64BitIde(job, L"Delphi " + job.ide.version + L"的64位IDE的包目录中已有不是本程序安装的同名文件" + c.to +
                                 L"，不安装到64位IDE。");
            // One foreign file turns off the whole 64-bit IDE part, not just that package: a
            // partial set would leave packages without those they need.
            request.ide64 = false;
            return;
        }
        kept.push_back(c.to);
    }
    request.ide64Kept = std::move(kept);
}

// True tells the caller to leave the `count` files in place; the reason has then already been
// logged.
bool KeepForOtherUsers(VersionJob& job, const std::wstring& ideKey, const std::wstring& folder, size_t count) {
    // Closing backslashes are dropped so that the folder is looked up and shown in one form:
    // "D:\Bpl\" becomes "D:\Bpl".
    std::wstring dir = folder;
    while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
    const OtherUsersOfFolder others = OtherUsersNaming(ideKey, KnownPackages64Key, dir);
    if (!others.Any()) return false;
    auto join = [](const std::vector<std::wstring>& sids) {
        std::wstring text;
        for (const auto& s : sids) text += (text.empty() ? L"" : L"、") + s;
        return text;
    };
    std::wstring why;
    if (!others.naming.empty()) why = L"其他用户（" + join(others.naming) + L"）的64位IDE仍注册着其中的包";
    // Either reason can stand alone; the separator goes in only when the first is there too.
    if (!others.unknown.empty())
        why += (why.empty() ? L"" : L"；") + std::wstring(L"无法读取其他用户（") + join(others.unknown) +
               L"）的注册表，不能确定他们是否仍在使用";
    NoteVersion(job, L"Delphi " + job.ide.version + L"的64位IDE的包目录" + dir + L"为本机所有用户共用，其中的" +
                         std::to_wstring(count) + L"个包文件保留未删除：" + why + L"。");
    return true;
}

// Collects the C++ path items which the install would add but which are in the list already
// without our note claiming them. They are recorded with key and value name, since the same folder
// can stand in several lists.
void KeepUsersItems(VersionJob& job, ScriptRequest& request) {
    request.usersItems.clear();
    // There are three cases. With the suite not installed, an item found is the user's unless a
    // note lists it. Installed with a listing note, the note decides item by item. Installed
    // without one, usersItems stays empty.
    const std::optional<NotedInstall> note = SuiteRegistration::ReadNote(job.ide.version);
    // An install again over one whose note lists nothing: what is there is ours.
    if (IsSuiteInstalled(job.ide.version) && !(note && note->listed)) return;
    // The note holds keys relative to the IDE's key, the additions hold them in full; this prefix
    // brings the two to the same form for the comparison.
    const std::wstring base = request.ideKey + L"\\";
    for (const PathAddition& a : InstallPathAdditions(request)) {
        // The C++ paths; the other lists take our items after the user's
        // as the templates have always added them.
        if (a.key.find(L"\\" + CppPathsKey + L"\\") == std::wstring::npos) continue;
        const std::vector<std::wstring> now = listvalue::SplitList(CurrentValue(a.key, a.valueName));
        for (const auto& item : a.items) {
            // An item not in the list now will be put there by the install, so it cannot be the
            // user's.
            if (std::none_of(now.begin(), now.end(), [&](const std::wstring& n) { return listvalue::SameItem(n, item); }))
                continue;
            // Key, value name and item must all match: the same folder noted under another
            // platform's key proves nothing about this one.
            const bool ours = note && note->listed &&
                              std::any_of(note->items.begin(), note->items.end(), [&](const NotedInstall::Item& i) {
                                  return listvalue::SameItem(base + i.key, a.key) &&
                                         listvalue::SameItem(i.valueName, a.valueName) &&
                                         listvalue::SameItem(i.item, item);
                              });
            if (!ours) request.usersItems.push_back({a.key, a.valueName, item});
        }
    }
}

PlatformSymbols ReleaseSymbols(const std::wstring& version) {
    return {DelphiVersion::ConditionalSymbols(version, PlatformName),
            DelphiVersion::ConditionalSymbols(version, Win64PlatformName)};
}

bool PlanRelease(VersionJob& job, SuiteRelease& release, BuildPlan& plan) {
    return PlanRelease(job, release, plan, job.suite);
}

// `from` is the folder that is read, which need not be the job's own. False comes in two cases: no
// package file for this version, or a plan with problems, where each problem is logged before the
// refusal. In neither case is `plan` fit to build from.
bool PlanRelease(VersionJob& job, SuiteRelease& release, BuildPlan& plan, const SuiteFolder& from) {
    const std::wstring& v = job.ide.version;
    const std::wstring suffix = DelphiVersion::PackageSuffix(v);
    release = ReadSuiteRelease(from.Path(), suffix, ReleaseSymbols(v));
    if (!release.Covers()) {
        RefuseVersion(job, L"Dev源代码目录中没有" + v + L"版本的包文件（*" + suffix + L".dpk），此Dev版本不支持Delphi " +
                               v + L"，已跳过此版本！");
        return false;
    }
    plan = PlanBuild(release);
    if (plan.Ok()) return true;
    for (const auto& problem : plan.problems) NoteVersion(job, DescribeProblem(problem));
    RefuseVersion(job, L"Dev源代码目录中" + v + L"版本的包有以上错误，此版本未做任何处理，已跳过！");
    return false;
}

// Resolves the job's steps just to gather their registry calls, in step order, without making
// them. No steps give true and an empty list. `calls` is emptied first and filled only after all
// steps resolved, so after false it holds no partial set.
bool RegistryStepCalls(const VersionJob& job, const Operation& op, std::vector<reg::RegistryCall>& calls,
                       std::wstring& error) {
    calls.clear();
    if (job.steps.empty()) return true;
    // Only a step with a resource needs the suite folder as script text. Without one, a folder
    // that cannot be written in the code page is no hindrance and `suite` stays empty.
    const bool templates =
        std::any_of(job.steps.begin(), job.steps.end(), [](const VersionStep& step) { return step.resource; });
    std::wstring suite;
    if (templates && !ToScriptValue(job.suite.WithoutBackSlash(), CP_ACP, suite)) {
        error = L"目录无法写入批处理文件：" + job.suite.WithoutBackSlash();
        return false;
    }
    // Read as the plan resolves the steps: one reading of a template's calls.
    std::vector<ResolvedStep> steps;
    if (!ResolveSteps(op, job, job.steps, suite, true, L"", steps, error)) return false;
    for (const ResolvedStep& step : steps) calls.insert(calls.end(), step.calls.begin(), step.calls.end());
    return true;
}

// Looks at all the files and folders before it answers, so that the message can give the full
// number missing and not just the first.
bool RegisteredFilesExist(VersionJob& job, const std::vector<std::wstring>& copiedFrom,
                          const std::vector<reg::RegistryCall>& calls) {
    std::vector<std::wstring> missing;
    for (const auto& file : copiedFrom)
        if (!base::FileExists(file)) missing.push_back(base::FileNameOf(file));
    std::wstring subKey;
    for (const reg::RegistryCall& call : calls) {
        // Only additions point at something that must exist. ParseKeyPath also fills subKey, which
        // the next step reads, so it has to succeed first.
        if (call.form != reg::RegistryCall::Add || !regeditex::ParseKeyPath(call.keyPath, subKey)) continue;
        // The key's last part tells what to check: in "Known Packages" the value's name is the
        // package file, in the other lists the data is a folder.
        const std::wstring list = reg::LastName(reg::TrimKey(subKey));
        // The 64-bit IDE's list names the copies, made only by the script.
        if (listvalue::SameItem(list, KnownPackages64Key)) continue;
        if (listvalue::SameItem(list, L"Known Packages")) {
            if (!base::FileExists(call.name)) missing.push_back(base::FileNameOf(call.name));
            continue;
        }
        // "$(OrnDev)\...": the suite's own source folders, not build output.
        if (call.data.rfind(L"$(", 0) != 0 && !base::DirectoryExists(call.data)) missing.push_back(call.data);
    }
    if (missing.empty()) return true;
    // The count is of all, the names of the first three: five missing files give the number 5 and
    // "a、b、c等".
    constexpr size_t kNamed = 3;
    std::wstring names;
    for (size_t i = 0; i < missing.size() && i < kNamed; ++i) names += (i ? L"、" : L"") + missing[i];
    if (missing.size() > kNamed) names += L"等";
    RefuseVersion(job, L"Dev的" + job.ide.version + L"版本要注册的文件中有" + std::to_wstring(missing.size()) +
                           L"个不存在（" + names + L"），编译未完成或已被删除。请点击\"编译\"按钮编译后再试，此版本未安装！！");
    return false;
}

// Groups the compile steps into one build per platform, with the root folder of its record. A new
// group begins when the platform changes, so this holds only while the steps come platform by
// platform; mixed, they would give several groups with the same root.
std::vector<RecordedBuild> RecordedBuilds(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    std::vector<RecordedBuild> builds;
    std::wstring platform;  // the steps come platform by platform
    for (const BuildStep& step : GenerateCompileSteps(release, plan, r)) {
        if (step.name == kCopyStepName) continue;
        if (builds.empty() || step.platform != platform) {
            platform = step.platform;
            // FolderOf leaves the closing backslash on, and the next line cuts it: a package
            // folder "D:\Out\Bpl" gives "D:\Out\" and then the root "D:\Out".
            const std::wstring tree = base::FolderOf(OutputFoldersFor(r.suiteFolder, r.suffix, platform).bpl);
            builds.push_back({tree.substr(0, tree.size() - 1), {}});
        }
        builds.back().steps.push_back(buildrecord::StepName(step.platform, step.name));
    }
    return builds;
}

namespace {

// A command-line argument as CommandLineToArgvW reads it back: quoted, the
// backslashes before the closing quote doubled.
std::wstring QuotedArgument(const std::wstring& value) {
    // "D:\Dev\" becomes "D:\Dev\\" inside the quotes. With a single backslash there, the closing
    // quote would be read as a literal one and the argument would run on into the options. The
    // loop counts on `value`, so the backslashes it adds do not lengthen it.
    std::wstring out = L"\"" + value;
    for (size_t i = value.size(); i > 0 && value[i - 1] == L'\\'; --i) out += L'\\';
    return out + L"\"";
}

// "dxCoreRS29", "dxCoreRS29（64位）"; a template version's one step: its whole build.
std::wstring ShownStep(const std::wstring& step) {
    // Without a slash, or with nothing after it, the name is empty and the step stands for the
    // whole 32-bit build.
    const size_t slash = step.find(L'/');
    const std::wstring platform = step.substr(0, slash), name = slash == std::wstring::npos ? L"" : step.substr(slash + 1);
    if (name.empty()) return L"32位的全部包";
    return name + (platform == Win64PlatformName ? L"（64位）" : L"");
}

}  // namespace

// Asks the record under each root which steps are not current, and refuses the install if there is
// one. With no builds given, nothing is stale and the answer is true.
bool BuildIsCurrent(VersionJob& job, const std::vector<RecordedBuild>& builds, const std::wstring& compileOptions) {
    std::vector<std::wstring> stale;
    for (const RecordedBuild& b : builds)
        for (const std::wstring& step : buildrecord::NotCurrent(b.root, b.steps)) stale.push_back(step);
    if (stale.empty()) return true;
    constexpr size_t kNamed = 3;
    const std::wstring& v = job.ide.version;
    // A template version's build is one step: it is named as the whole.
    const bool wholeOnly = stale.size() == 1 && ShownStep(stale[0]) == ShownStep(buildrecord::StepName(PlatformName, L""));
    // The sentence has two forms. A stale whole build needs only this joining word; otherwise the
    // number and up to three names take its place, so four stale packages give 4 and "a、b、c等".
    std::wstring what = L"的";
    if (!wholeOnly) {
        std::wstring names;
        for (size_t i = 0; i < stale.size() && i < kNamed; ++i) names += (i ? L"、" : L"") + ShownStep(stale[i]);
        if (stale.size() > kNamed) names += L"等";
        what = L"有" + std::to_wstring(stale.size()) + L"个包未编译或不是最新的（" + names + L"），";
    }
    // Version, folder and options are filled in so that the command can be run as shown.
    // `compileOptions` is joined on directly, so it must be empty or begin with its own space.
    const std::wstring command =
        L"Kestrune compile --ide " + v + L" --suite " + QuotedArgument(job.suite.WithoutBackSlash()) + compileOptions;
    RefuseVersion(job, L"Dev的" + v + L"版本" + what + L"编译未完成、失败或源文件已改变。请点击\"编译\"按钮编译后再试（命令行：" +
                           command + L"），此版本未安装！！");
    return false;
}

// Judges a list of changes such as WorkOutChanges makes, so a value that would grow too long is
// found before it is written. `breach` is used only when one was found.
bool PathValuesFit(VersionJob& job, const reg::ChangeList& changes) {
    PathLimitBreach breach;
    if (!FindPathLimitBreach(changes, breach)) return true;
    RefuseVersion(job, PathLimitMessage(job.ide.version, breach));
    return false;
}
