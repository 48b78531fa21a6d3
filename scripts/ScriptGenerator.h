#pragma once
// Compile, install and uninstall scripts written from a suite release, for
// the versions whose packages the embedded templates do not list, and for
// the Win64 builds. They speak the templates' console protocol: the
// "Position:" markers move the progress bar, only a real failure prints a
// line in the shape of an error message, and the closing lines are the
// templates' own.
//
// Output below the suite folder: Library\<suffix>\<platform>\BPL, DCP and
// DCU, as for XE2 to XE5. Every path is quoted; no drive is mapped.
#include <windows.h>

#include <string>
#include <vector>

#include "registry/ChangeList.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"

struct ScriptRequest {
    std::wstring suffix;          // package suffix, e.g. "RS29"
    std::wstring packageVersion;  // e.g. "290": the value of {$LIBSUFFIX AUTO}
    std::wstring ideKey;          // e.g. "Software\Embarcadero\BDS\23.0", below HKEY_CURRENT_USER
    // Paths as they are to stand in the registry and reach the compiler,
    // without a trailing backslash; the scripts carry them quoted, with "%"
    // doubled. They must fit the script's code page.
    std::wstring suiteFolder;
    std::wstring dcc32;           // full path of the 32-bit compiler
    std::wstring dcc64;           // full path of the 64-bit compiler, for win64
    bool win32 = true;            // false: Win64 only, beside a version's template
    bool win64 = false;
    // The code page the script is written in: a registry line whose text it
    // cannot hold (or that holds a double quote) passes it escaped.
    UINT codePage = CP_ACP;
};

// The folders of one platform's output tree.
struct OutputFolders {
    std::wstring bpl, dcp, dcu;
};
OutputFolders OutputFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                               const std::wstring& platform);

// One list value that install extends and uninstall shrinks by the same items.
struct PathAddition {
    std::wstring key;        // below HKEY_CURRENT_USER
    std::wstring valueName;  // "Path", "Search Path", "Browsing Path"
    std::vector<std::wstring> items;
};
// In the order the install script adds them.
std::vector<PathAddition> InstallPathAdditions(const ScriptRequest& request);

// One entry of the IDE's "Known Packages" that install adds and uninstall
// deletes: the package's .bpl (full path) and its description.
struct KnownPackage {
    std::wstring bpl, description;
};
// In the order the install script adds them (none without `win32`).
std::vector<KnownPackage> KnownPackages(const SuiteRelease& release, const BuildPlan& plan,
                                        const ScriptRequest& request);

// The IDE refuses list values from 32,000 characters on; install checks
// every value before it writes anything.
constexpr size_t kPathValueLimit = 32000;
struct PathLimitBreach {
    std::wstring key, valueName;
    size_t length = 0;  // of the value the install would leave
};
// The first value that would reach the limit once its items are added as
// the registry edit tool adds them (appended, joined by ";"); `current`
// gives a value's text now (empty when it does not exist). False: none.
template <typename ReadValue>
bool FindPathLimitBreach(const std::vector<PathAddition>& additions, ReadValue&& current, PathLimitBreach& breach) {
    for (const auto& a : additions) {
        size_t length = std::wstring(current(a.key, a.valueName)).size();
        for (const auto& item : a.items) length += (length ? 1 : 0) + item.size();
        if (length >= kPathValueLimit) {
            breach = {a.key, a.valueName, length};
            return true;
        }
    }
    return false;
}
// The message for a refused version, naming the value.
std::wstring PathLimitMessage(const std::wstring& version, const PathLimitBreach& breach);

// One step of a compile built from the release: a package compiled by the
// platform's compiler, run directly, or the script that copies the include,
// form and resource files into the platform's unit folder. The output
// folders must exist before any of them runs.
struct BuildStep {
    std::wstring platform;     // "Win32", "Win64"
    std::wstring name;         // the package; kCopyStepName for the copies
    std::wstring commandLine;  // a compiler's; empty for the copy script
    std::wstring script;       // the copy script's text, lines ended by CR LF
    std::vector<size_t> needs;  // indices of the steps built first
    std::vector<std::wstring> outputs;  // the package's files: .bpl, .dcp, .bpi
    // How long it takes, in compiles of one package: the copies are some
    // sixty short programs.
    unsigned weight = 1;
};
inline constexpr wchar_t kCopyStepName[] = L"复制文件";
// Per platform of the request, its copies and then its packages in build
// order. The plan must be Ok().
std::vector<BuildStep> GenerateCompileSteps(const SuiteRelease& release, const BuildPlan& plan,
                                            const ScriptRequest& request);
// The output folders of the request's platforms (BPL, DCP, DCU each).
std::vector<std::wstring> CompileOutputFolders(const ScriptRequest& request);
// The registry edit tool's calls of the install (or uninstall) script, in
// its order, each argument as the script hands it over: whole (a line
// whose text a quoted argument or the code page cannot carry passes it
// escaped, "RegeditEx -x").
std::vector<reg::RegistryCall> RegistryCalls(const SuiteRelease& release, const BuildPlan& plan,
                                             const ScriptRequest& request, bool uninstall);
// A value as a quoted script argument carries it: without quotes and
// control characters.
std::wstring ArgumentText(const std::wstring& value);

// The scripts' text, lines ended by CR LF; the caller writes them in the
// script code page. The plan must be Ok().
std::wstring GenerateCompileScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& request);
std::wstring GenerateInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& request);
std::wstring GenerateUnInstallScript(const SuiteRelease& release, const BuildPlan& plan,
                                     const ScriptRequest& request);
