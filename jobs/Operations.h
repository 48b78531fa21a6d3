#pragma once
// The one table of what tells compile, install and uninstall apart: every
// caption and text, the script template, the confirmation and the
// per-version pre-checks. No other code asks which operation runs.
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <vector>

#include "environment/IdeDiscovery.h"
#include "environment/SuiteRegistration.h"
#include "keptstate/RunOptions.h"
#include "registry/ChangeList.h"
#include "jobs/JobEvents.h"
#include "jobs/ScriptJob.h"
#include "scripts/ScriptGenerator.h"
#include "sourcetree/SourceTree.h"

enum class OperationKind { Compile, Install, Uninstall };

// The user's choices that an operation follows (`jobs` 0:
// DefaultParallelism()): one struct with the kept settings and the command
// line's options.
using JobOptions = RunOptions;

// The parts a version is installed with, which installing it again (or an
// update) keeps: the command line's options add to them.
struct InstalledParts {
    bool win64 = false, cpp = false, debugDcu = false;
};
inline JobOptions WithParts(JobOptions o, const InstalledParts& p) {
    o.win64 = o.win64 || p.win64;
    o.cppBuilder = o.cppBuilder || p.cpp;
    o.debugDcu = o.debugDcu || p.debugDcu;
    return o;
}

// What a version's pre-check decides.
enum class PreCheck {
    GoOn,     // run the version's script
    Skip,     // on with the next ticked version; this one is not done
    EndLoop,  // no further version (this one and the rest not done); the operation still ends
    Refuse,   // no further version; the operation counts as stopped
    Done,     // nothing to change: the version is as the operation would leave it (it counts as done)
};

// One step of a version: an embedded template, filled with the suite folder
// and the job's placeholders and rewrites; a script written for this version
// from the suite release, run as it is; or a program run directly.
struct VersionStep {
    const wchar_t* resource = nullptr;  // null: `text`, or `commandLine` when no text
    std::wstring text;
    // A written script's registry edit tool calls, the data its lines were
    // written from; a template's are read from its filled text.
    std::vector<reg::RegistryCall> calls;
    std::wstring commandLine;
    std::wstring platform;  // "Win32", "Win64"; empty: the version as a whole
    std::wstring name;      // the package or what the step does
    // In order: the step waits for the version's step before it. Otherwise
    // it waits for `needs` (indices among the version's steps) alone.
    bool inOrder = true;
    std::vector<size_t> needs;
    // A program run directly tells by its exit code whether it failed.
    bool exitCodeCounts = false;
    // Scripts get a console of their own, which the programs they start
    // share; a compiler run directly needs none.
    bool ownConsole = true;
    // How long it takes, in compiles of one package.
    unsigned weight = 1;
    // What it writes, in its final place: deleted when it is stopped (where
    // it is written: StagedPath), so that nothing of it passes for built.
    std::vector<std::wstring> outputs;
    // A tree its script rewrites in place (a template's compile): kept as it
    // was when it is about to run (KeepTreeAsItWas); the version's end
    // drops it or puts it back.
    std::wstring keptTree;
    // What its key covers and where it is recorded (a compile's steps).
    StepFiles files;
};

// What a version's plan is made from, copied out of the request.
struct VersionInputs {
    InstalledIde ide;
    SuiteFolder suite;
    // The request's options, with the parts the version is installed with.
    JobOptions options;
    size_t remaining;  // ticked versions from this one on, itself included
    // The parts to keep beyond the options (an update's, noted before its
    // uninstall took the note).
    InstalledParts kept;
};

// A version's plan and, once it runs, its working state. It holds values
// only (the engine's events aside), so the engine keeps it past the request.
struct VersionJob {
    InstalledIde ide;
    // The folder the scripts name: an uninstall's is the one the version was
    // installed from.
    SuiteFolder suite;
    // The request's options, with the parts the version is installed with.
    JobOptions options;
    size_t remaining;  // ticked versions from this one on, itself included
    JobEvents& events;
    ReplaceList placeholders;
    ReplaceList rewrites;
    // What the version runs; empty: the operation's template.
    std::vector<VersionStep> steps;
    // Folders made before the steps run, once the old output is gone.
    std::vector<std::wstring> outputFolders;
    // Old output folders and the names they are set aside under, to be
    // deleted beside the build; and what an earlier run set aside and did not
    // get to delete.
    std::vector<std::pair<std::wstring, std::wstring>> setAside;
    std::vector<std::wstring> leftAside;
    // The set-aside folders' deletion: what it could not delete.
    std::shared_future<std::vector<std::wstring>> asideDeleted;
    bool win64 = false;  // a compile that builds Win64 too
    // A compile's output trees whose compilers write into their staging
    // folder; the staged files move into place at the version's end when
    // `wholeBuild`: every step of the version built (or was up to date) and
    // none gave an error line (the engine says so before `afterScripts`).
    std::vector<std::wstring> stagedTrees;
    bool wholeBuild = false;
    // The tree a template's compile rewrites in place, kept as it was while
    // it runs (VersionStep::keptTree); empty: none.
    std::wstring keptTree;
    // An install of a version that is installed: the uninstall's scripts and
    // its step after them, played on the picture before the install's (what
    // installing again changes), never run.
    std::vector<VersionStep> undoScripts;
    std::function<bool(VersionJob& job, reg::RegistryTarget& target)> undoAfterScripts;
    // The registry changes worked out before anything is written, and the
    // keys as the run is to leave them (compared once the scripts ran).
    reg::ChangeList changes;
    std::shared_ptr<reg::RegistryPicture> expected;
    std::wstring backupFile;  // the backup made before the scripts
    // What the scripts change beside the registry (the 64-bit IDE's package
    // copies), one line each, shown with the registry changes.
    std::vector<std::wstring> fileChanges;
    // Those files one by one.
    std::vector<FileChange> files;
    // Parts the user asked for that this version passes over ("64位IDE"):
    // the version is not done as asked, and its end line names them.
    std::vector<std::wstring> partsPassedOver;
    // The parts to keep beyond the options (an update's, noted before its
    // uninstall took the note).
    InstalledParts kept;
    // What an install registers, for its note; the 64-bit IDE's copies it
    // makes (from, to).
    NotedInstall registered;
    std::vector<std::pair<std::wstring, std::wstring>> copies;
    // `changesKnown` replaced the steps: they are resolved again.
    bool stepsChanged = false;
};

// What an operation's prepare returns: the pre-check's outcome and the
// version's plan (what the engine runs when the outcome is GoOn).
struct PreparedVersion {
    PreCheck check;
    VersionJob plan;
};
using PrepareFunction = std::function<PreparedVersion(const VersionInputs& inputs, JobEvents& events)>;

// A prepare made of a check that fills a fresh plan from the inputs.
PrepareFunction Preparing(std::function<PreCheck(VersionJob& plan)> check);

// The mark in the name of an old output tree set aside to be deleted.
inline constexpr wchar_t kSetAsideMark[] = L".kestrune-deleting-";

// The captions and messages of every row are made alike from its verb.
struct Operation {
    OperationKind kind;
    std::wstring idleCaption;        // its button's caption
    std::wstring stopCaption;        // the caption while it runs
    std::wstring userStopMessage;    // after a stop click
    std::wstring errorStopMessage;   // after an error line, with stop on error
    std::wstring errorPrefix;        // before each error line in the log
    const wchar_t* resource;         // the script template
    std::wstring headerPrefix;       // + version + "版本,请稍候..."
    std::wstring successSuffix;      // "Dev 的" + version + this
    std::wstring completionMessage;  // the status once every version ran
    OperationKind focusAfter;        // whose button has the focus then
    // The template's placeholder for the suite folder, which the engine
    // fills in itself.
    std::wstring suitePlaceholder;
    // The other placeholders whose values are the user's folders and files:
    // no rewrite of the script may change them (nor the suite folder).
    std::vector<std::wstring> pathPlaceholders;
    // The question asked once before anything happens; none when null.
    const wchar_t* confirmText = nullptr;
    const wchar_t* confirmCaption = nullptr;
    // Asked only by a front end that shows the changes in its question (the
    // window), once the pre-checks have spoken, and only when a version
    // that runs changes something; the changes are also logged before
    // anything is written. A front end without it (the command line) runs
    // on as before.
    bool confirmWithChangesOnly = false;
    // The scripts call the registry edit tool, written beside them first.
    bool needsRegistryTool = false;
    // The template maps the suite folder to drive w: and names its files there.
    bool templateMapsBuildDrive = false;
    // The scripts change the registry: their changes are worked out before
    // anything is written (and shown by a dry run) and read back after.
    bool changesRegistry = false;
    // Once a version's scripts ran: whether its IDEs will load what they
    // list; each finding an error line, the count in the end line.
    bool checksLoads = false;
    // The version's pre-check and plan, from its inputs alone; it may ask
    // and tell through the events.
    PrepareFunction prepare;
    // The version's last step before its scripts, once every refusal is
    // behind it: whatever it changes is meant to be followed by the scripts.
    // GoOn or Refuse (it tells why itself).
    std::function<PreCheck(VersionJob& job)> beforeScripts;
    // After the version's scripts ran to their end (not after a stop), on
    // the registry; before, on the picture of the changes. False when it met
    // an error (logged by it, counted as an error line).
    std::function<bool(VersionJob& job, reg::RegistryTarget& target)> afterScripts;
    // Once the changes are worked out, before anything is written: GoOn,
    // or what becomes of the version (it tells why itself).
    std::function<PreCheck(VersionJob& job)> changesKnown;
    // When a stop cut the version's steps short, once its last step has
    // ended (compile: a kept tree put back).
    std::function<void(VersionJob& job)> whenStopped;
    // A version whose run met errors: "Dev 的" + version + this + count +
    // "处错误！！", in place of the success line; none when empty.
    std::wstring errorsLineMiddle;
    // The status once every version ran, some of them with errors; none
    // when empty.
    std::wstring completionWithErrors;
    // The end when ticked versions were passed over: this, their names,
    // `notDoneWithErrors` when others met errors, "，请查看日志！".
    std::wstring completionNotDone;
    std::wstring notDoneWithErrors;
};

// The run's last line (and status) when it was not stopped: done, done with
// errors, or the ticked versions it passed over named.
std::wstring CompletionLine(const Operation& operation, int versionsWithErrors,
                            const std::vector<std::wstring>& notDone);

// The end line of a version that ran through: success, or how many error
// lines it met.
std::wstring VersionEndLine(const Operation& operation, const std::wstring& version, int errorLines);

const Operation& OperationFor(OperationKind kind);
