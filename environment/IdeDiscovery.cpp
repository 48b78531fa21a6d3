#include "environment/IdeDiscovery.h"

#include <windows.h>

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "files/Folders.h"
#include "processes/Processes.h"
#include "registry/Registry.h"

namespace {

// The "App" value of a version's key: the current user's first, the
// machine's when that is empty. A value of the wrong type is reported in
// `damaged` and counts as empty, so the other root and the other versions
// are still looked at.
std::wstring ReadIdePath(const std::wstring& key, std::wstring& damaged) {
    const std::pair<HKEY, const wchar_t*> roots[] = {{HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
                                                     {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}};
    for (const auto& [root, rootName] : roots) {
        // With every right, as the IDEs' keys were always read: a key the
        // user may not change reads as missing.
        reg::RegValue app;
        if (reg::ReadValue(root, key, L"App", app, KEY_ALL_ACCESS) != ERROR_SUCCESS || app.data.empty()) continue;
        if (!reg::IsText(app)) {
            if (!damaged.empty()) damaged += L"\r\n";
            damaged.append(L"Invalid data type for 'App' (").append(rootName).append(L"\\").append(key);
            damaged.append(L"\\App): a string value was expected.");
            continue;
        }
        std::wstring path = reg::TextOf(app);
        if (!path.empty()) return path;
    }
    return {};
}

}  // namespace

bool IsDelphiRunning() {
    return Processes::CheckAnyProcess({L"bds.exe", L"delphi32.exe"});
}

std::vector<std::wstring> IdeExecutables(const InstalledIde& ide) {
    std::vector<std::wstring> paths;
    auto add = [&](const std::wstring& path) {
        if (std::none_of(paths.begin(), paths.end(), [&](const std::wstring& p) { return base::LowerAscii(p) == base::LowerAscii(path); }))
            paths.push_back(path);
    };
    if (!ide.app.empty()) add(ide.app);
    add(IdeExecutable(ide));
    std::wstring bin = base::Trim(ide.folder);
    while (!bin.empty() && bin.back() == L'\\') bin.pop_back();
    if (IdePlatforms::CanHaveIde64(ide.version)) add(base::FolderOf(bin) + Ide64ExeRelative);
    return paths;
}

std::wstring RunningIde::Name() const { return L"Delphi " + version + L"（" + path + L"）"; }

std::vector<RunningIde> FindRunningIdes(const std::vector<InstalledIde>& ides) {
    std::vector<RunningIde> running;
    for (const auto& ide : ides)
        for (const Processes::Running& p : Processes::RunningFrom(IdeExecutables(ide)))
            if (std::none_of(running.begin(), running.end(), [&](const RunningIde& r) { return r.processId == p.id; }))
                running.push_back({ide.version, p.id, p.path});
    return running;
}

std::vector<std::wstring> RunningIdes(const std::vector<InstalledIde>& ides) {
    std::vector<std::wstring> lines;
    for (const RunningIde& r : FindRunningIdes(ides)) lines.push_back(r.Name());
    return lines;
}

std::vector<EndedIde> EndRunningIdes(const std::vector<RunningIde>& running) {
    std::vector<EndedIde> said;
    for (const RunningIde& r : running) {
        const std::wstring id = std::to_wstring(r.processId);
        if (Processes::EndProcess({r.processId, r.path}))
            said.push_back({true, L"已结束正在运行的Delphi " + r.version + L"（" + r.path + L"，进程 " + id + L"）。",
                            L"ended the running Delphi IDE " + r.version + L" (" + r.path + L", process " + id + L")."});
        else
            said.push_back({false, L"无法结束正在运行的Delphi " + r.version + L"（" + r.path + L"，进程 " + id + L"）。",
                            L"could not end the running Delphi IDE " + r.version + L" (" + r.path + L", process " + id +
                                L")."});
    }
    return said;
}

bool IsSuiteInstalled(const std::wstring& version) {
    const std::wstring name = base::LowerAscii(version);
    reg::KeyContents packages;
    reg::ReadKey(HKEY_CURRENT_USER, DelphiVersion::RegistryBaseKey(name) + L"\\Known Packages", packages,
                 KEY_ALL_ACCESS);
    for (const auto& [package, description] : packages.values) {
        std::wstring file = base::LowerAscii(base::FileNameOf(package));
        if (file.find(L"dclcx") != std::wstring::npos || file.find(L"dcldx") != std::wstring::npos) return true;
    }
    return false;
}

std::vector<InstalledIde> FindInstalledIdes(std::wstring& damaged) {
    std::vector<InstalledIde> found;
    // From the table's nameless first entry on, as the first version looked.
    for (int i = NoVersion; i < VersionTableSize; ++i) {
        const std::wstring name = DelphiVersion::GetVerName(static_cast<VersionId>(i));
        const std::wstring path = ReadIdePath(DelphiVersion::RegistryBaseKey(name), damaged);
        if (path.empty() || !base::FileExists(path)) continue;
        InstalledIde ide{name, base::FolderOf(path)};
        ide.app = path;
        ide.has64BitIde = IdePlatforms::HasIde64(name, ide.folder);
        ide.hasCppBuilder = IdePlatforms::HasCppBuilder(ide.folder);
        found.push_back(ide);
    }
    return found;
}

std::wstring IdeListText(const InstalledIde& ide) {
    return ide.version + (ide.has64BitIde ? L" (64位IDE)" : L"");
}

std::wstring IdeExecutable(const InstalledIde& ide) {
    std::wstring path = base::Trim(ide.folder);
    Folders::BackSlash(path);
    if (ide.version == L"d7" || ide.version == L"d2007" || ide.version == L"d2010") return path + L"delphi32.exe";
    return path + L"BDS.exe";
}
