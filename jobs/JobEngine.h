#pragma once
// The frame every operation runs in: the ticked versions' pre-checks, the
// plan of their steps, the steps run side by side, stopping, and the job
// files.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/BuildRecord.h"
#include "jobs/JobEvents.h"
#include "jobs/Operations.h"
#include "jobs/StepRunner.h"

struct ResolvedStep;

// A ticked version: where it stands in the version list, and its IDE.
struct SelectedIde {
    int listIndex;
    InstalledIde ide;
    InstalledParts kept{};  // what an update keeps of the install its uninstall takes
};

// Everything an operation runs on.
struct JobRequest {
    SuiteFolder suite;
    std::vector<SelectedIde> ides;
    JobOptions options;
};

class JobEngine {
public:
    // `tempFolder` (ending in "\") holds the job files and is the steps'
    // working folder. Without a runner, the steps run in hidden consoles;
    // without timers, the thread's timers keep the engine's time.
    JobEngine(JobEvents& events, std::wstring tempFolder, std::unique_ptr<StepRunner> runner = nullptr,
              std::unique_ptr<StepTimers> timers = nullptr);
    ~JobEngine();
    JobEngine(const JobEngine&) = delete;
    JobEngine& operator=(const JobEngine&) = delete;

    // Begins the operation over the request's versions: the questions, the
    // pre-checks and the plan happen now; the steps run from here on as
    // their results come in (the application's message loop delivers them).
    // Nothing happens while another operation runs.
    void Start(const Operation& operation, const JobRequest& request);
    // Start, and the application's message pump until the operation has
    // ended.
    void Run(const Operation& operation, const JobRequest& request);
    // The running operation's stop, as its button's second click asks it.
    void StopByUser();
    // The running operation, null when none runs.
    const Operation* Running() const;
    // The ticked versions the last run passed over or never reached (no
    // compiler, nothing to build, not compiled, a No, ...): its end line
    // names them; a front end's exit code needs to know.
    const std::vector<std::wstring>& NotDone() const { return notDone_; }

    // The wait before a version's first step (the user sees which version
    // comes); the window and the command line keep the two seconds.
    void SetPause(DWORD ms) { pauseMs_ = ms; }

    // Every ticked version's changes, worked out quietly for the operation's
    // question before anything is written (and for what an install would
    // put back); it writes nothing.
    std::vector<VersionChanges> PreviewChanges(const Operation& op, const JobRequest& request);

    // Deletes the job files that exist; nothing while an operation runs.
    void ClearJobFiles();
    const std::wstring& TempFolder() const { return tempFolder_; }

private:
    struct ActiveRun;

    // The run (JobEngine.cpp): work in turn, and what may start now.
    void Dispatch(std::function<void()> work);
    // Work for the step of the runner's run `id`, if it is a step of the
    // run in progress by then.
    void DispatchToStep(StepRunner::RunId id, std::function<void(size_t step)> work);
    void Settle();
    void BeginVersion(size_t version);
    void OpenVersion(size_t version);
    void StartStep(size_t step);
    void HandleLine(size_t step, const std::wstring& line);
    void ShowLineBeginning(size_t step, const std::wstring& line);
    void StepEnded(size_t step, DWORD exitCode, bool started);
    void FinishStep(size_t step, StepResult result);
    // `waitsLeft`: how many more times the version's end waits for what it
    // does beside its steps.
    void FinishVersion(size_t version, int waitsLeft);
    void MoveProgress();
    // Every running step ended; the stop ends once its last step has.
    void Stop(const std::wstring& message, std::optional<size_t> failing = std::nullopt);
    void FinishStop();
    void EndRun();

    // The build record (StepRecords.cpp). A step whose key and outputs are
    // as its record says ends up to date without running (true).
    bool Recorded(size_t step) const;
    buildrecord::BuildRecord& RecordAt(const std::wstring& root);
    void WorkOutKey(size_t step);
    bool UpToDateNow(size_t step);
    bool SkipUpToDate(size_t step);
    // The step's entry, once it ended (built, failed or stopped).
    void RecordEnd(size_t step, buildrecord::Result result);
    // Every step of the version is up to date now: it begins without its pause.
    bool NothingToBuild(size_t version);
    // "d12 32位：250个包中248个无需重新编译", per platform of the version
    // where any was.
    std::vector<std::wstring> UpToDateLines(size_t version) const;
    // The stat cache kept beside each record the version used (all: none given).
    void SaveHashes(std::optional<size_t> version);

    // The plan (JobPlanning.cpp): every ticked version's pre-check, then the
    // plan of their steps.
    void Plan(ActiveRun& run);
    bool AskBeforeWriting(ActiveRun& run);

    // The registry changes (RegistryChanges.cpp). Before the version's steps:
    // its changes worked out on a picture of its keys. False (told) when
    // they cannot be; `error` already says why when it is not empty.
    bool WorkOutChanges(const Operation& op, VersionJob& job, const std::vector<ResolvedStep>& steps,
                        const std::vector<ResolvedStep>& undo, std::wstring error = {});
    // After them: the keys read back and compared with the picture; the
    // differences, each logged as an error line.
    int ReadBackChanges(const Operation& op, const VersionJob& job);

    // The job files (JobFiles.cpp).
    bool WriteRegistryTool();
    void NoteJobFile(const std::wstring& file);
    bool DeleteJobFile(const std::wstring& file);
    void RetryBusyJobFiles(int triesLeft);
    void DeleteStepScript(const std::wstring& file);

    JobEvents& events_;
    std::wstring tempFolder_;
    std::unique_ptr<StepRunner> runner_;
    std::unique_ptr<StepTimers> timers_;
    DWORD pauseMs_ = 2000;
    std::unique_ptr<ActiveRun> run_;  // the operation under way, stopped or not
    unsigned runSerial_ = 0;
    std::vector<std::wstring> notDone_;
    // Work that came while other work was under way (a message box of a
    // step shows, messages are delivered meanwhile): done after it, in order.
    std::vector<std::function<void()>> queued_;
    bool dispatching_ = false;
    std::wstring registryTool_;
    // Job files written and not yet deleted, those in use among them; while
    // `retrying_`, a timer tries the busy ones again.
    std::vector<std::wstring> jobFiles_;
    bool retrying_ = false;
    unsigned retrySerial_ = 0;
};
