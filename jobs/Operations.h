#pragma once
// The one table of what tells compile, install and uninstall apart: every
// caption and text, the script template, the confirmation and the
// per-version pre-checks. No other code asks which operation runs.
#include <string>
#include <vector>

#include "environment/IdeDiscovery.h"
#include "jobs/JobEvents.h"
#include "jobs/ScriptJob.h"
#include "sourcetree/SourceTree.h"

enum class OperationKind { Compile, Install, Uninstall };

// The user's choices that an operation follows.
struct JobOptions {
    bool stopOnError = false;
    bool deleteBeforeCompile = false;
};

// What a version's pre-check decides.
enum class PreCheck {
    GoOn,     // run the version's script
    Skip,     // on with the next ticked version
    EndLoop,  // no further version; the operation still completes
    Refuse,   // no further version; the operation counts as stopped
};

// What a version's pre-check sees, and the values it fills in.
struct VersionJob {
    const InstalledIde& ide;
    const SuiteFolder& suite;
    const JobOptions& options;
    size_t remaining;  // ticked versions from this one on, itself included
    JobEvents& events;
    ReplaceList placeholders;
    ReplaceList rewrites;
};

struct Operation {
    OperationKind kind;
    const wchar_t* idleCaption;        // its button's caption
    const wchar_t* stopCaption;        // the caption while it runs
    const wchar_t* userStopMessage;    // after a stop click
    const wchar_t* errorStopMessage;   // after an error line, with stop on error
    const wchar_t* errorPrefix;        // before each error line in the log
    const wchar_t* resource;           // the script template
    const wchar_t* headerPrefix;       // + version + "版本,请稍候..."
    const wchar_t* successSuffix;      // "Dev 的" + version + this
    const wchar_t* completionMessage;  // the status once every version ran
    OperationKind focusAfter;          // whose button has the focus then
    // Placeholders whose values are the user's folders and files: no
    // rewrite of the script may change them.
    std::vector<std::wstring> pathPlaceholders;
    // The question asked once before anything happens; none when null.
    const wchar_t* confirmText = nullptr;
    const wchar_t* confirmCaption = nullptr;
    // The scripts call the registry edit tool, written beside them first.
    bool needsRegistryTool = false;
    PreCheck (*prepare)(VersionJob& job) = nullptr;
    // The version's last step before its scripts, once every refusal is
    // behind it: whatever it changes is meant to be followed by the scripts.
    // GoOn or Refuse (it tells why itself).
    PreCheck (*beforeScripts)(VersionJob& job) = nullptr;
    // After the version's scripts ran to their end (not after a stop);
    // false when it met an error (logged by it, counted as an error line).
    bool (*afterScripts)(VersionJob& job) = nullptr;
    // A version whose run met errors: "Dev 的" + version + this + count +
    // errorsLineEnd, in place of the success line.
    const wchar_t* errorsLineMiddle = nullptr;
    // The status once every version ran, some of them with errors.
    const wchar_t* completionWithErrors = nullptr;
};

// The end line of a version that ran through: success, or how many error
// lines it met.
std::wstring VersionEndLine(const Operation& operation, const std::wstring& version, int errorLines);

const Operation& OperationFor(OperationKind kind);
