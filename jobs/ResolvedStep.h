#pragma once
// A version's steps as the plan runs them: each one decided whole before
// anything runs, so that the engine runs every kind alike. What is special
// about a template (its filling, its mapping of w: and the unmapping when it
// is stopped, its registry calls read from its text) is decided here alone.
#include <string>
#include <vector>

#include "jobs/Operations.h"

// The pool of the steps that map w:: one of them at a time.
inline constexpr int kBuildDrivePool = 0;
inline constexpr int kNoPool = -1;

struct ResolvedStep {
    std::wstring platform;  // "Win32", "Win64"; empty: the version as a whole
    std::wstring name;      // the package or what the step does; empty: the version's template
    // A script's text, written to a .bat of its own when it starts; empty:
    // `commandLine` runs as it stands.
    std::wstring script;
    std::wstring commandLine;
    bool ownConsole = true;
    bool exitCodeCounts = false;
    // Its waits, as VersionStep says them (indices among the version's steps).
    bool inOrder = true;
    std::vector<size_t> needs;
    unsigned weight = 1;
    int pool = kNoPool;
    // The registry edit tool calls it makes (for the preview of its changes).
    std::vector<reg::RegistryCall> calls;
    // Its lines: an error line names the step; and the folder a `w:\` path
    // stands for, where the step maps w: (empty: none).
    bool namesItself = true;
    std::wstring buildDrive;
    // When a stop cuts it short: the files it may have begun (named by
    // their final place; deleted in the staging folder, where they are
    // written), and the command that undoes what it set up (run as the
    // stop's last step).
    std::vector<std::wstring> outputs;
    std::wstring whenStopped;
    // A tree it rewrites in place, kept as it was before it runs.
    std::wstring keptTree;
    // Its inputs beyond its command line or script, and its record: a step
    // whose key and outputs are as recorded does not run.
    StepFiles files;
};

// `steps` of the version resolved, the operation's template in place of
// none. `suite`: the suite folder in its script form. With `readCalls` a
// template's registry calls are read from its filled text (relative to
// `workingFolder`); false, with `error`, when they cannot be.
bool ResolveSteps(const Operation& op, const VersionJob& job, const std::vector<VersionStep>& steps,
                  const std::wstring& suite, bool readCalls, const std::wstring& workingFolder,
                  std::vector<ResolvedStep>& out, std::wstring& error);

// The operation's template sets its suite folder into a variable, and hands
// it on as "%Name%": a command processor may expand what that holds once
// more, and "%" doubled does not protect it there.
bool TemplateSetsSuiteFolder(const Operation& op);
