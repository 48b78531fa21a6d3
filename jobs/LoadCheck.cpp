/*
 * Turns one installed IDE into the targets that load::Check examines, and separately finds
 * registry values that a fresh install would change. LoadTargets builds a 32-bit target and, where
 * the IDE has one, a 64-bit target, each listing the suite's package folders and files as found on
 * disk. CheckLoads runs the check over them, and NotLoaded adds up the counts of its reports.
 * RegistryDrift doesn't use those targets: it has JobEngine plan an install from the noted suite
 * folder and turns the planned value changes into findings.
 */
#include "jobs/LoadCheck.h"

#include <windows.h>

#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "jobs/QuietEvents.h"
#include "environment/IdePlatforms.h"
#include "environment/SuiteRegistration.h"
#include "jobs/JobEngine.h"
#include "jobs/Operations.h"
#include "files/Folders.h"
#include "registry/ChangeList.h"
#include "scripts/ScriptGenerator.h"

namespace {

// Full paths of the packages directly in the folder. A missing folder and one without a match both
// give an empty list.
std::vector<std::wstring> BplFiles(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.bpl").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + L"\\" + fd.cFileName);
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    return files;
}

// Gives suite\LibraryDirName\suffix\BPL, with the platform as one more level before BPL only for
// versions that have that level; for the others the platform argument has no effect.
std::wstring RootOf(const std::wstring& suite, const std::wstring& version, const std::wstring& platform) {
    std::wstring root = suite + L"\\" + LibraryDirName + L"\\" + DelphiVersion::PackageSuffix(version);
    if (DelphiVersion::HasPlatformLevel(version)) root += L"\\" + platform;
    return root + L"\\BPL";
}

}  // namespace

std::vector<load::Ide> LoadTargets(const InstalledIde& ide, const std::wstring& suiteFolder) {
    std::vector<load::Ide> targets;
    // Without a suite folder the target is still checked, with both of its lists empty.
    load::Ide ide32{ide.version, false, ide.folder, {}, {}};
    if (!suiteFolder.empty()) {
        const std::wstring bpl = RootOf(suiteFolder, ide.version, PlatformName);
        ide32.ourFolders = {bpl};
        ide32.ourFiles = BplFiles(bpl);
    }
    targets.push_back(ide32);
    if (ide.has64BitIde) {
        load::Ide ide64{ide.version, true, ide.folder, {}, {}};
        // A version without Win64 packages still gets its 64-bit target, only with nothing listed
        // as the suite's.
        if (!suiteFolder.empty() && DelphiVersion::HasWin64(ide.version)) {
            const std::wstring bpl = RootOf(suiteFolder, ide.version, Win64PlatformName);
            ide64.ourFolders = {bpl};
            // The install copies them into the 64-bit IDE's package folder:
            // those copies are the files it registered.
            const std::wstring documents = IdePlatforms::PublicDocumentsFolder();
            const std::wstring copies = documents.empty() ? L"" :
                IdePlatforms::StudioFolder(documents, ide.version) + L"\\" + Ide64PackageFolder;
            for (const std::wstring& f : BplFiles(bpl)) {
                // BplFiles joins folder and name with a backslash, so one is always found:
                // S\BPL\a.bpl gives a.bpl.
                const std::wstring name = f.substr(f.find_last_of(L'\\') + 1);
                const std::wstring copy = copies + L"\\" + name;
                // With no documents folder, copies is empty and the path would be \a.bpl, at the
                // root of the current drive. The disk is not asked then, and the suite's own file
                // is listed.
                const DWORD a = copies.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(copy.c_str());
                if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
                    ide64.ourFiles.push_back(copy);
                    // The copy's own path is added, not the package folder's, so other packages
                    // lying there are not listed as the suite's.
                    ide64.ourFolders.push_back(copy);
                } else {
                    ide64.ourFiles.push_back(f);
                }
            }
        }
        targets.push_back(ide64);
    }
    return targets;
}

std::vector<IdeLoadReport> CheckLoads(const InstalledIde& ide, const std::wstring& suiteFolder) {
    std::vector<IdeLoadReport> reports;
    for (const load::Ide& target : LoadTargets(ide, suiteFolder)) reports.push_back({load::IdeName(target), load::Check(target)});
    return reports;
}

int NotLoaded(const std::vector<IdeLoadReport>& reports) {
    int n = 0;
    for (const auto& r : reports) n += r.result.notLoaded;
    return n;
}

namespace {

// The C++ paths and the debug units' path an install puts back only when
// asked: what it would change there is no drift.
bool AskedOnly(const std::wstring& value) {
    // Callers pass the value's name, not its data. Registry value names ignore case, so both sides
    // are lowered before they are compared.
    if (base::LowerAscii(value) == base::LowerAscii(DebugDcuPathValue)) return true;
    for (const CppPathValues& v : CppPathValueRows)
        if (base::LowerAscii(value) == base::LowerAscii(v.includePath) || base::LowerAscii(value) == base::LowerAscii(v.libraryPath))
            return true;
    return false;
}

}  // namespace

// Plans an install as a preview and reports what it would change. No noted folder, or one that is
// no longer a valid suite, gives an empty list, as does a pre-check that doesn't let the version
// go on.
std::vector<load::Finding> RegistryDrift(const InstalledIde& ide) {
    std::vector<load::Finding> drift;
    const std::optional<std::wstring> suite = SuiteRegistration::NotedSuite(ide.version);
    if (!suite || !SuiteFolder(*suite).IsValid()) return drift;
    JobOptions options;
    // The plan must use the Win64 choice noted for this version; with another choice, the
    // difference between the two would show up as drift.
    options.win64 = SuiteRegistration::NotedWin64(ide.version).value_or(false);
    options.dryRun = true;
    QuietEvents silent;
    JobEngine engine(silent, Folders::TempFolder());
    const JobRequest request{SuiteFolder(*suite), {{ide}}, options};
    for (const VersionChanges& v : engine.PreviewChanges(OperationFor(OperationKind::Install), request))
        for (const reg::KeyChanges& key : v.changes.keys)
            for (const reg::ValueChange& value : key.values) {
                if (AskedOnly(value.name)) continue;
                load::Finding f;
                f.ide = ide.version;
                f.kind = load::Kind::Drift;
                f.package = L"HKEY_CURRENT_USER\\" + key.key + L"\\" + value.name;
                // The finding's path holds the data as it is now and found holds what an install
                // would leave. Either is empty when the value is absent on that side: a deleted
                // value has an empty path, one that the install would remove an empty found.
                f.path = value.existedBefore ? reg::ShownData(value.before) : L"";
                f.found = value.existsAfter ? reg::ShownData(value.after) : L"";
                f.cause = L"Kestrune安装后此值被其他工具或用户改动了";
                // An installed version is installed again after its uninstall.
                f.advice = L"运行 Kestrune uninstall --ide " + ide.version + L"，再运行 Kestrune install --ide " +
                           ide.version + L"，会把它改回";
                drift.push_back(std::move(f));
            }
    return drift;
}
