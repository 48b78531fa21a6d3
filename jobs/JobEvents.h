#pragma once
// What an operation tells and asks while it runs. The main window
// implements it over its controls; a front end without a window implements
// it over the console; tests implement it to watch.
#include <windows.h>

#include <string>
#include <vector>

#include "jobs/StepPlan.h"
#include "registry/ChangeList.h"

struct Operation;

// One ticked version's registry changes, as the operation's question shows them.
struct VersionChanges {
    std::wstring version;
    reg::ChangeList changes;
};

// A file an operation copies into an IDE's folder or deletes from it.
struct FileChange {
    bool copy = true;  // false: deleted
    std::wstring from; // the copy's source; empty for a deletion
    std::wstring to;   // the file written or deleted
};

// How a ticked version's turn ended.
enum class VersionState {
    Done,            // its scripts ran through without an error line
    DoneWithErrors,  // ran through, with error lines
    Unchanged,       // already as the operation would leave it: nothing ran
    Previewed,       // a dry run: its changes were shown, nothing ran
    Skipped,         // passed over (told why)
    Stopped,         // the operation stopped or was refused at it
};

// Where a run stands: steps ended of steps planned, for the run and for the
// version and platform of the step that ended last.
struct StepProgress {
    StepIdentity step;
    size_t done = 0, planned = 0;
    size_t versionDone = 0, versionPlanned = 0;
    // "d12 32位 57/250".
    std::wstring Text() const;
    // The run's part done, 0 to 100.
    int Percent() const { return planned ? (int)(done * 100 / planned) : 0; }
};

class JobEvents {
public:
    virtual ~JobEvents() = default;

    // A line for the log.
    virtual void Log(const std::wstring& line) = 0;
    // Lines for the log that come together (a front end may add them at once).
    virtual void LogLines(const std::vector<std::wstring>& lines) {
        for (const std::wstring& line : lines) Log(line);
    }
    // Every line a script (the compiler, the registry tool) writes, as it
    // comes, before the log takes what it keeps of it.
    virtual void Output(const std::wstring& line) {}
    // The status text (the status line's first panel).
    virtual void Status(const std::wstring& text) = 0;
    // The job of the version at `listIndex` (of the version list) begins.
    virtual void VersionStarted(int listIndex) = 0;
    // A job's progress: shown at 0 of 100, moved forward, taken away.
    virtual void ProgressStarted() = 0;
    virtual void ProgressMoved(int position) = 0;
    virtual void ProgressEnded() = 0;

    // A step of the plan has started; it has ended, built or not, with the
    // lines it gave the log (already logged, all together, when this comes).
    virtual void StepStarted(const StepIdentity& step) = 0;
    virtual void StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>& output) = 0;
    // After each step's end.
    virtual void StepsProgressed(const StepProgress& progress) = 0;

    // A message to be acknowledged: a message box's text, caption and
    // MB_ICON* flags, with OK as its only button.
    virtual void Tell(const std::wstring& text, const std::wstring& caption, UINT flags) = 0;
    // A question, with MB_* flags for its buttons, icon and default button;
    // the answer is a message box's (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int Ask(const std::wstring& text, const std::wstring& caption, UINT flags) = 0;

    // The operation runs from now on: only its own button (its stop) works.
    virtual void OperationStarted(const Operation& operation) = 0;
    // The operation was stopped (by the user or at an error); it winds down.
    virtual void OperationStopped(const Operation& operation) = 0;
    // The operation has ended; `completed` when it was neither stopped nor
    // refused, and its completion text is the status.
    virtual void OperationEnded(const Operation& operation, bool completed) = 0;

    // The operation's question shows the versions' registry changes, worked
    // out for it before it is asked (a front end that can show them); an
    // operation without a question lists them in the log before it writes.
    virtual bool ShowsChangesInQuestion() { return false; }
    // The operation's question (as Ask) with those changes; empty when the
    // front end does not show them or no version changes anything.
    virtual int AskWithChanges(const std::wstring& text, const std::wstring& caption, UINT flags,
                               const std::vector<VersionChanges>& changes) {
        return Ask(text, caption, flags);
    }
    // A version's registry changes, worked out before anything is written.
    virtual void ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) {}
    // The files it copies or deletes beside them, worked out with them.
    virtual void FilesWorkedOut(const std::wstring& version, const std::vector<FileChange>& files) {}
    // A part of a version the user asked for (its 64-bit IDE) is passed
    // over while the rest goes on; `reason` as the log says it.
    virtual void PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) {}
    // A ticked version's turn has ended; `errorLines` as its end line counts them.
    virtual void VersionEnded(const std::wstring& version, VersionState state, int errorLines) {}
    // A compile's count of the packages of a version and platform that were
    // not built again because nothing they are made from changed, as the log
    // says it ("d12 32位：250个包中248个无需重新编译"), before the version ends.
    virtual void UpToDateCounted(const std::wstring& line) {}
};

// A version's registry changes in the log: how many values of which keys,
// then every change. Nothing when there is none.
void LogChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes);
// Those lines.
std::vector<std::wstring> ChangesLines(const std::wstring& version, const reg::ChangeList& changes);
