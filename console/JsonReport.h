#pragma once
// The result of a command line run as one JSON document, for build machines
// and configuration tools: with --json it is all that standard output
// carries (the log lines go to standard error and the log files). The
// document is plain ASCII (everything else escaped), whatever the console's
// code page. Every verb, a refused run, help and --version give the same
// shape, described member by member in docs/kestrune.schema.json (its
// "schema" number is kSchemaVersion) and in the README.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/ErrorLines.h"
#include "jobs/JobEvents.h"
#include "jobs/RunReport.h"
#include "registry/ChangeList.h"

namespace kc {

inline constexpr int kSchemaVersion = 2;

// A JSON string literal of the text.
std::wstring JsonString(std::wstring_view text);
// The changes of one version as a JSON array.
std::wstring JsonChanges(const reg::ChangeList& changes);
// An error as its object {file, line, code, text, version, platform, package}.
std::wstring JsonError(const ErrorRecord& error);
// A list of texts as a JSON array.
std::wstring JsonStrings(const std::vector<std::wstring>& texts);

class JsonReport {
public:
    // `command`: the verb's name ("compile"; "help", "version"), empty when
    // none was recognised; `arguments` as typed.
    JsonReport(std::wstring command, std::wstring arguments, bool dryRun);

    // The run's log file in the Logs folder, once written; --log's copy.
    void SetLog(const std::wstring& path) { log_ = path; }
    void SetLogCopy(const std::wstring& path) { logCopy_ = path; }

    void OperationStarted(const std::wstring& operation);
    void Changes(const std::wstring& version, const reg::ChangeList& changes);
    void Files(const std::wstring& version, const std::vector<FileChange>& files);
    void Error(const ErrorRecord& error);
    // The operation's end, its versions as the summary counted them.
    void OperationEnded(bool completed, const RunSummary& summary, const std::vector<std::wstring>& notDone);
    // Members of the document beyond the operations (list's "ides", check's
    // "check", help's "help"): a name and its JSON value.
    void Add(const std::wstring& name, std::wstring jsonValue);
    // A run refused before its verb (or its operation) began: its code and why.
    void Refused(const std::wstring& code, const std::wstring& reason);
    bool HasOperations() const { return !runs_.empty(); }

    std::wstring Text(int exitCode) const;

private:
    struct Version {
        std::wstring version;
        std::wstring state;
        std::wstring reason;  // empty: null
        std::vector<std::pair<std::wstring, std::wstring>> parts;
        size_t planned = 0, built = 0, upToDate = 0, failed = 0, notBuilt = 0;
        double seconds = 0;
        std::wstring changes;  // JSON, empty when none were worked out
        std::wstring files;    // JSON, empty when none
        std::vector<ErrorRecord> errors;
    };
    struct Run {
        std::wstring operation;
        bool completed = false;
        double seconds = 0;
        std::vector<Version> versions;
        std::vector<ErrorRecord> errors;  // of the run, until its end hands them to their versions
        std::vector<std::pair<std::wstring, std::wstring>> changes, files;  // version, JSON
    };
    std::wstring command_, arguments_;
    bool dryRun_;
    SYSTEMTIME started_{};
    ULONGLONG startedTicks_ = 0;
    std::wstring log_, logCopy_;
    std::vector<Run> runs_;
    std::vector<ErrorRecord> errors_;  // every error of the run, in order
    std::wstring refusedCode_, refusedReason_;
    std::vector<std::pair<std::wstring, std::wstring>> members_;
};

}  // namespace kc
