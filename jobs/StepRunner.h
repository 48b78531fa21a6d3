#pragma once
// What starts a plan's steps, and the engine's timers: the real runner
// starts processes in hidden consoles; tests put fakes of their own in
// their place. Lines, ends and timers come back on the UI thread, through
// the handlers, one at a time.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class StepRunner {
public:
    using RunId = unsigned;  // 0: no run
    // A whole line of a run's output, or the beginning of one whose rest
    // has not come yet.
    enum class Part { WholeLine, LineBeginning };

    virtual ~StepRunner() = default;

    std::function<void(RunId run, const std::wstring& line, Part part)> OnLine;
    std::function<void(RunId run, DWORD exitCode)> OnEnded;
    // In place of its lines and end: a run that could not start after all.
    std::function<void(RunId run)> OnNotStarted;

    // Starts a command line in `folder` and returns at once; 0 when it
    // cannot start, or OnNotStarted later. `ownConsole` false: a program
    // that needs no console of its own.
    virtual RunId Start(const std::wstring& commandLine, const std::wstring& folder, bool ownConsole) = 0;
    // Ends every run in progress and all they started; no line or end of
    // them comes any more.
    virtual void StopAll() = 0;
};

// The engine's clock: the pause before a version, the retries of a busy
// job file, the wait for a stop's last step.
class StepTimers {
public:
    virtual ~StepTimers() = default;
    // Calls `then` once, `ms` from now.
    virtual void After(DWORD ms, std::function<void()> then) = 0;
};

// The runner of the program: ProcessRuns.
std::unique_ptr<StepRunner> MakeConsoleStepRunner();
// The thread's timers.
std::unique_ptr<StepTimers> MakeThreadTimers();

// How many compilers run at once by default: one per logical processor,
// fewer when the free physical memory would leave a compiler less than 1 GB.
unsigned DefaultParallelism();
// The same from given figures.
unsigned ParallelismFor(unsigned processors, unsigned long long freeBytes);
