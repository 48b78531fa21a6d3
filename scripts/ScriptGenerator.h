#pragma once
// Compile, install and uninstall scripts written from a suite release, for
// the versions whose packages the embedded templates do not list, and for
// the Win64 builds. They speak the templates' console protocol: the
// "Position:" markers move the progress bar, only a real failure prints a
// line in the shape of an error message, and the closing lines are the
// templates' own.
//
// Output below the suite folder: Library\<suffix>\<platform>\BPL, DCP and
// DCU, as for XE2 to XE5; with the C++Builder files also HPP and LIB, with
// the debug units DebugDCU. The compilers write into the same folders of the
// tree's staging folder (OutputStaging), which comes first on their search
// path. Every path is quoted; no drive is mapped.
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
    // The further builds and registrations; the caller sets each only where
    // the version's IDE can serve it.
    bool cpp = false;       // every package with its C++Builder files; the C++ paths of each built platform
    bool debugDcu = false;  // the runtime packages' units again with debug information; "Debug DCU Path"
    // With win64, for the 64-bit IDE: the design-time packages built for
    // Win64 too, every Win64 .bpl copied into its own package folder
    // (IdePlatforms) and the design-time ones registered there in its
    // "Known Packages x64".
    bool ide64 = false;
    std::wstring ide64PackageFolder;  // without a trailing backslash
    // Files there of the copies' names that are not ours: never copied over
    // nor deleted.
    std::vector<std::wstring> ide64Kept;
    // List items the IDE held before the install that are the same as ones
    // it would add: never added a second time nor taken out (the user's).
    struct ListItem {
        std::wstring key, valueName, item;  // key below HKEY_CURRENT_USER
    };
    std::vector<ListItem> usersItems;
    // The code page the script is written in: a registry line whose text it
    // cannot hold (or that holds a double quote) passes it escaped.
    UINT codePage = CP_ACP;
};

// The folders of one platform's output tree.
struct OutputFolders {
    std::wstring bpl, dcp, dcu;
    std::wstring hpp;       // the C++ headers, a .hpp per unit
    std::wstring cppLib;    // the C++ .bpi and .lib per package
    std::wstring debugDcu;  // the debug build: its units (and the .bpl and .dcp it leaves)
};
OutputFolders OutputFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                               const std::wstring& platform);
// The same folders in the tree's staging folder, which the compilers write.
OutputFolders StagingFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                                const std::wstring& platform);
// The root of a platform's output tree: Library\<suffix>\<platform>.
std::wstring OutputTreeFor(const std::wstring& suiteFolder, const std::wstring& suffix, const std::wstring& platform);

// One build of one package: the release build (the one that is registered),
// with or without the C++Builder files, or the second, debug build of its units.
enum class BuildKind { Release, Debug };
struct PackageBuild {
    BuildKind kind = BuildKind::Release;
    bool cppFiles = false;  // a release build with -JL
};
// The switches of a build, after the package and its Sources folder: it
// writes into `written` and finds what it needs there first, then in
// `found` (the staging folders and the final ones). The folders are given
// as they stand inside the quotes of the line that carries them.
std::wstring CompilerSwitches(const PackageBuild& build, const OutputFolders& written, const OutputFolders& found);
// A compile line: compiler, package file and the package's Sources folder as
// they stand inside quotes, then the switches.
std::wstring PackageCompileLine(const std::wstring& compiler, const std::wstring& packageFile,
                                const std::wstring& sources, const std::wstring& switches);
// Whether the package is built for the platform: every package for Win32;
// for Win64 those the plan builds there, and with the 64-bit IDE every one.
bool BuildsOn(const BuildPlan& plan, size_t package, const std::wstring& platform, bool ide64);
// Whether its units are built a second time for the debug units: the
// runtime packages (design-time units serve the IDE, not a program).
bool BuildsDebugUnits(const PackageFile& package);
// The file copies an install makes for the 64-bit IDE, source and target, in
// build order; none without ide64.
struct FileCopy {
    std::wstring from, to;
};
std::vector<FileCopy> Ide64PackageCopies(const SuiteRelease& release, const BuildPlan& plan,
                                         const ScriptRequest& request);

// One list value that install extends and uninstall shrinks by the same items.
struct PathAddition {
    std::wstring key;        // below HKEY_CURRENT_USER
    std::wstring valueName;  // "Path", "Search Path", "Browsing Path", "Debug DCU Path", the C++ paths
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
// The 64-bit IDE's "Known Packages x64" entries: the copies of the
// registered packages in its own package folder (none without ide64).
std::vector<KnownPackage> KnownPackages64(const SuiteRelease& release, const BuildPlan& plan,
                                          const ScriptRequest& request);

// Everything a registry script writes or takes back: the install's entries
// and items, or an uninstall's taken from what the install noted.
struct Registration {
    std::wstring ideKey;       // below HKEY_CURRENT_USER
    std::wstring suiteFolder;  // OrnDEV; empty: not touched
    std::vector<KnownPackage> known, known64;
    std::vector<PathAddition> additions;
    std::vector<FileCopy> copies;  // install copies them, uninstall deletes the targets
    std::wstring copyFolder;       // the folder the copies go into
};
Registration RegistrationOf(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& request);
std::vector<reg::RegistryCall> RegistryCalls(const Registration& registration, bool uninstall);
// The script of a registration, lines ended by CR LF, in `codePage`.
std::wstring RegistrationScript(const Registration& registration, UINT codePage, bool uninstall);

// The IDE refuses list values from 32,000 characters on; install checks
// every value before it writes anything.
constexpr size_t kPathValueLimit = 32000;
struct PathLimitBreach {
    std::wstring key, valueName;
    size_t length = 0;  // of the value the install would leave
};
// The first value of `changes` whose text would reach the limit. False: none.
bool FindPathLimitBreach(const reg::ChangeList& changes, PathLimitBreach& breach);
// The message for a refused version, naming the value.
std::wstring PathLimitMessage(const std::wstring& version, const PathLimitBreach& breach);

// What a step's outputs are made from beyond its own command line or
// script, and where its build record is: its key covers every one of them.
struct StepFiles {
    // The output tree whose record holds the step's entry, without a
    // trailing backslash; empty: the step is not recorded (it always runs).
    std::wstring recordRoot;
    std::vector<std::wstring> files;    // their content: the compiler, the .dpk, the version include file
    std::vector<std::wstring> folders;  // every file below each: the package's Sources folder
    // Outputs of the steps it needs, as they are once those have ended:
    // the required packages' .dcp (a rebuilt package whose .dcp did not
    // change leaves its dependents as they are).
    std::vector<std::wstring> needed;
    // Folders every file of which, after its run, is an output (the
    // copies' target, a template's output tree), beside `outputs`.
    std::vector<std::wstring> outputFolders;
    // A package's build (counted in "... 个包中 ... 个无需重新编译").
    bool package = false;
};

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
    // The package's files in their final place: .bpl, .dcp, .bpi (the
    // compiler writes each at its StagedPath).
    std::vector<std::wstring> outputs;
    // How long it takes, in compiles of one package: the copies are some
    // sixty short programs.
    unsigned weight = 1;
    StepFiles files;
};
inline constexpr wchar_t kCopyStepName[] = L"复制文件";
// After the package's name, for its debug build.
inline constexpr wchar_t kDebugStepSuffix[] = L"调试版DCU";
// Per platform of the request, its copies, its packages in build order and
// then, when asked, the runtime packages' debug builds. The plan must be Ok().
std::vector<BuildStep> GenerateCompileSteps(const SuiteRelease& release, const BuildPlan& plan,
                                            const ScriptRequest& request);
// The output folders of the request's platforms (BPL, DCP, DCU each, and
// what the further builds need), in their final place and staged, where
// the compile steps write.
std::vector<std::wstring> CompileOutputFolders(const ScriptRequest& request);
// The output trees of the request's platforms.
std::vector<std::wstring> CompileOutputTrees(const ScriptRequest& request);
// The registry edit tool's calls of the install (or uninstall) script, in
// its order, each argument as the script hands it over: whole (a line
// whose text a quoted argument or the code page cannot carry passes it
// escaped, "RegeditEx -x").
std::vector<reg::RegistryCall> RegistryCalls(const SuiteRelease& release, const BuildPlan& plan,
                                             const ScriptRequest& request, bool uninstall);
// A value as a quoted script argument carries it: without quotes and
// control characters.
std::wstring ArgumentText(const std::wstring& value);

// The registry scripts' text, lines ended by CR LF; the caller writes them
// in the script code page. The plan must be Ok().
std::wstring GenerateInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& request);
std::wstring GenerateUnInstallScript(const SuiteRelease& release, const BuildPlan& plan,
                                     const ScriptRequest& request);
