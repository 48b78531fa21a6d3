#pragma once
// The result of a command line run as one JSON document, for build machines
// and configuration tools: with --json it is all that standard output
// carries (the log lines go to standard error and --log). The document is
// plain ASCII (everything else escaped), whatever the console's code page.
// An operation is "completed" only when it ran to its end with every ticked
// version reached and not passed over, and the run was neither stopped nor
// ended at an unanswered question: as the exit code and the end line say.
// A run refused before any operation began has "completed": false and the
// refusal as its "errors" ("command": null when no verb was recognised).
//
//   {"command": "install", "dryRun": false, "exitCode": 0, "log": null,
//    "operations": [{"operation": "install", "completed": true,
//      "versions": [{"version": "d7", "state": "done", "errors": [], "log": null,
//                    "changes": [{"key": "HKEY_CURRENT_USER\\...", "key change": null,
//                                 "values": [...]}]}]}]}
#include <string>
#include <string_view>
#include <vector>

#include "jobs/JobEvents.h"
#include "registry/ChangeList.h"

namespace kc {

// A JSON string literal of the text.
std::wstring JsonString(std::wstring_view text);
// The changes of one version as a JSON array.
std::wstring JsonChanges(const reg::ChangeList& changes);

class JsonReport {
public:
    JsonReport(std::wstring command, bool dryRun, std::wstring logFile);

    void OperationStarted(const std::wstring& operation);
    void OperationEnded(bool completed);
    void Changes(const std::wstring& version, const reg::ChangeList& changes);
    void VersionEnded(const std::wstring& version, VersionState state, std::vector<std::wstring> errors);
    // The ticked versions the last operation did not do (passed over or never
    // reached) that it has not listed yet: listed as "not done".
    void NotDone(const std::vector<std::wstring>& versions);
    // Members of the document beyond the operations (list's IDEs, check's lines):
    // a name and its JSON value.
    void Add(const std::wstring& name, std::wstring jsonValue);
    // A run refused before any operation began: "completed": false and the
    // refusal's lines as its "errors".
    void Refused(const std::vector<std::wstring>& errors);
    bool HasOperations() const { return !runs_.empty(); }

    std::wstring Text(int exitCode) const;

private:
    struct Version {
        std::wstring version;
        std::wstring state;
        std::vector<std::wstring> errors;
        std::wstring changes;  // JSON, empty when none were worked out
    };
    struct Run {
        std::wstring operation;
        bool completed = false;
        std::vector<Version> versions;
    };
    std::wstring command_;
    bool dryRun_;
    std::wstring logFile_;
    std::vector<Run> runs_;
    std::wstring pendingVersion_, pendingChanges_;
    std::vector<std::pair<std::wstring, std::wstring>> members_;
};

}  // namespace kc
