#pragma once
// The frame every operation runs in: the ticked versions one after the
// other, each one's script job, stopping, and the job files.
#include <array>
#include <string>
#include <vector>

#include "doscommand/DosCommand.h"
#include "jobs/JobEvents.h"
#include "jobs/Operations.h"

// A ticked version: where it stands in the version list, and its IDE.
struct SelectedIde {
    int listIndex;
    InstalledIde ide;
};

// Everything an operation runs on.
struct JobRequest {
    SuiteFolder suite;
    std::vector<SelectedIde> ides;
    JobOptions options;
};

enum class JobOutcome { Done, StoppedBeforeRun, StoppedDuringRun };

class JobEngine {
public:
    // `tempFolder` (ending in "\") holds the job files and is the scripts'
    // working folder.
    JobEngine(JobEvents& events, std::wstring tempFolder);
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    // Runs the operation over the request's versions, in order, and returns
    // when it has ended. Messages are dispatched all the while, so that a
    // stop can arrive.
    void Run(const Operation& operation, const JobRequest& request);
    // The running operation's stop, as its button's second click asks it.
    void StopByUser();
    // The running operation, null when none runs. A stopped operation no
    // longer counts: it only winds down (it may still be finishing its pause
    // when the next one starts, nested in it).
    const Operation* Running() const { return active_ ? active_->operation : nullptr; }
    // The ticked versions the last run passed over or never reached (no
    // compiler, nothing to build, not compiled, a No, ...): its end line
    // names them; a front end's exit code needs to know.
    const std::vector<std::wstring>& NotDone() const { return notDone_; }

    // Deletes the job files that exist and ends every running compiler.
    void ClearJobFiles();
    const std::wstring& TempFolder() const { return tempFolder_; }

    // One line of the running script's output (the console component's
    // handler; public for tests that feed lines).
    void HandleLine(const std::wstring& line);

private:
    // One call of Run: its operation and whether it was stopped.
    struct ActiveRun {
        const Operation* operation;
        bool stopped = false;
        int versionsWithErrors = 0;
    };

    // `suite`: the suite folder in its script form, for the templates.
    JobOutcome RunScripts(ActiveRun& run, const SelectedIde& selected, const VersionJob& job,
                          const std::wstring& suite);
    std::wstring ScriptText(const Operation& op, const VersionScript& script, const VersionJob& job,
                            const std::wstring& suite) const;
    bool RunVersion(ActiveRun& run, const SelectedIde& selected, VersionJob& job, const std::wstring& suite);
    // The step before the scripts: the version's registry changes worked
    // out on a picture of its keys. False (told) when they cannot be.
    bool WorkOutChanges(const Operation& op, VersionJob& job, const std::wstring& suite);
    // Every ticked version's changes, worked out quietly for the operation's
    // question before anything is written.
    std::vector<VersionChanges> PreviewChanges(const Operation& op, const JobRequest& request);
    // The step after them: the keys read back and compared with the picture.
    void ReadBackChanges(const VersionJob& job);
    bool WriteRegistryTool();
    void NoteJobFile(const std::wstring& file);
    void DeleteJobFile(const std::wstring& file);
    void Stop(const std::wstring& message);

    JobEvents& events_;
    std::wstring tempFolder_;
    TDosCommand console_;
    ActiveRun* active_ = nullptr;  // the run that is neither stopped nor over
    // Whose script output arrives: the operation started last, and its options.
    const Operation* lineOperation_ = nullptr;
    JobOptions lineOptions_;
    std::wstring lineBuildDrive_;  // the folder the running script maps to w:, or empty
    int progress_ = -1;      // -1: no progress shown
    int versionErrors_ = 0;  // error lines of the running version
    std::vector<std::wstring> notDone_;
    // One script slot per operation, and the registry edit tool.
    std::array<std::wstring, 3> scriptFiles_;
    std::wstring registryTool_;
    // Job files that were still in use when they were to go.
    std::vector<std::wstring> undeleted_;
};
