#pragma once
// A version's scripts written from the suite release: for the versions the
// embedded templates do not serve, and for the Win64 builds beside a
// template. Every refusal is shown (status and one log line per reason)
// before anything of the version is written.
#include <string>
#include <vector>

#include "jobs/Operations.h"
#include "scripts/ScriptGenerator.h"

// Shows why the version is passed over: the status text and the log line.
void RefuseVersion(VersionJob& job, const std::wstring& message);
// The log line alone, for what changes the version's job without ending it.
void NoteVersion(VersionJob& job, const std::wstring& message);

// A list value's text now (below HKEY_CURRENT_USER); empty when it is not
// there or is no text.
std::wstring CurrentListValue(const std::wstring& key, const std::wstring& name);
// The entries of a "Known Packages" list now: file and description.
std::vector<KnownPackage> ListedPackages(const std::wstring& key);

// The IDE's command-line compiler is in its bin folder; when not (an
// edition that has none), the version is refused (compile and install).
bool HasCompiler(VersionJob& job);

// The version's Win64 output tree has packages in it (its compile built Win64).
bool Win64Built(const VersionJob& job);

// The request for the version's scripts, the paths in the script code page.
// False (refused) when a path has no form that fits it.
bool MakeScriptRequest(VersionJob& job, bool win32, bool win64, ScriptRequest& request);

// The further builds and registrations asked for (C++Builder files, debug
// units, the 64-bit IDE) that the version can serve, set in `request`; each
// one it cannot serve is named in the log with the reason and passed over
// alone. A compile serves what the IDE has; an install what the compile
// built; an uninstall takes back what the compile built, whatever is asked.
void ServeFurtherBuilds(VersionJob& job, OperationKind kind, const SuiteRelease& release, ScriptRequest& request);

// The 64-bit IDE's package folder may already hold a file of a copy's name
// that is not ours (the user's, another product's). Ours: the same bytes as
// the suite's file, or any copy while the version's note says Win64 and the
// 64-bit IDE lists our packages. An install passes the 64-bit IDE over,
// named with the first such file; an uninstall leaves each one there.
void KeepForeignCopies(VersionJob& job, OperationKind kind, const SuiteRelease& release, const BuildPlan& plan,
                       ScriptRequest& request);

// The symbols the version's compilers read its package files with.
PlatformSymbols ReleaseSymbols(const std::wstring& version);

// Reads the release for the version's suffix and orders it. False (refused)
// when the release has no package file for the suffix, or when it cannot be
// built (each problem named in the log).
bool PlanRelease(VersionJob& job, SuiteRelease& release, BuildPlan& plan);
// The same, read from another folder than the job's.
bool PlanRelease(VersionJob& job, SuiteRelease& release, BuildPlan& plan, const SuiteFolder& from);

// The C++ path items the install would add that the IDE's lists hold
// already and that no note of ours says we added: the user's, left as they are.
void KeepUsersItems(VersionJob& job, ScriptRequest& request);

// True (told) when another user of the machine may still load files in the
// 64-bit IDE's shared package folder: an uninstall then keeps all `count`.
bool KeepForOtherUsers(VersionJob& job, const std::wstring& ideKey, const std::wstring& folder, size_t count);

// The registry calls of the version's registry steps, in order: a written
// script's as it was written from them, a template's read from its text
// filled for the version, as the changes are worked out. False with `error`
// set when a template's calls cannot be read.
bool RegistryStepCalls(const VersionJob& job, const Operation& op, std::vector<reg::RegistryCall>& calls,
                       std::wstring& error);
// False (refused, the count and the first names told) when a package file
// the calls would register in "Known Packages", a file a copy for the 64-bit
// IDE is made from (`copiedFrom`), or a folder the calls would put on a list
// is not there: a compile that failed or was stopped is never installed.
bool RegisteredFilesExist(VersionJob& job, const std::vector<std::wstring>& copiedFrom,
                          const std::vector<reg::RegistryCall>& calls);
// An output tree's build record and the steps of it an install registers
// the files of.
struct RecordedBuild {
    std::wstring root;                // the platform's output tree, no trailing backslash
    std::vector<std::wstring> steps;  // buildrecord::StepName
};
// The steps of a generated release that build what the request's platforms
// register: every package build and, when asked, the debug builds.
std::vector<RecordedBuild> RecordedBuilds(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r);
// False (refused: the count, the first names and the compile that mends
// it, `compileOptions` after its --suite) when a step has no "built" entry
// in its tree's record that is current: its inputs as they are now and its
// outputs present with their hashes. Leftovers of another build, a failed
// or a stopped one are never installed.
bool BuildIsCurrent(VersionJob& job, const std::vector<RecordedBuild>& builds, const std::wstring& compileOptions);
// False (refused) when a value the changes leave reaches the IDE's length limit.
bool PathValuesFit(VersionJob& job, const reg::ChangeList& changes);
