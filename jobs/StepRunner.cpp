#include "jobs/StepRunner.h"

#include <algorithm>
#include <map>
#include <vector>

#include "processes/ProcessRuns.h"

namespace {

// Thread timers carry no context of their own: theirs is looked up by id.
std::map<UINT_PTR, std::function<void()>>& Timers() {
    static std::map<UINT_PTR, std::function<void()>> timers;
    return timers;
}

void CALLBACK TimerFired(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    auto it = Timers().find(id);
    // KillTimer does not take back a WM_TIMER already queued, so an id without an entry is passed
    // over.
    if (it == Timers().end()) return;
    // Taken out before the call, since the callback may call After and change the map.
    std::function<void()> then = std::move(it->second);
    Timers().erase(it);
    then();
}

class ConsoleStepRunner : public StepRunner {
public:
    ConsoleStepRunner() {
        runs_.OnLine = [this](RunId run, const std::wstring& line, LinePart part) {
            if (OnLine) OnLine(run, line, part == LinePart::Whole ? Part::WholeLine : Part::LineBeginning);
        };
        runs_.OnEnded = [this](RunId run, DWORD code) {
            if (OnEnded) OnEnded(run, code);
        };
        runs_.OnNotStarted = [this](RunId run) {
            if (OnNotStarted) OnNotStarted(run);
        };
    }
    RunId Start(const std::wstring& commandLine, const std::wstring& folder, bool ownConsole) override {
        // Many compilers start at once: none of them holds up the UI thread.
        return runs_.StartInBackground(commandLine, folder, ownConsole);
    }
    void StopAll() override { runs_.StopAll(); }

private:
    ProcessRuns runs_;
};

class ThreadTimers : public StepTimers {
public:
    ~ThreadTimers() override {
        for (UINT_PTR id : mine_) {
            ::KillTimer(nullptr, id);
            Timers().erase(id);
        }
    }
    void After(DWORD ms, std::function<void()> then) override {
        const UINT_PTR id = ::SetTimer(nullptr, 0, ms, TimerFired);
        if (!id) {
            then();
            return;
        }
        mine_.push_back(id);
        Timers()[id] = [this, id, then = std::move(then)] {
            std::erase(mine_, id);
            then();
        };
    }

private:
    std::vector<UINT_PTR> mine_;
};

}  // namespace

std::unique_ptr<StepRunner> MakeConsoleStepRunner() { return std::make_unique<ConsoleStepRunner>(); }

std::unique_ptr<StepTimers> MakeThreadTimers() { return std::make_unique<ThreadTimers>(); }

unsigned ParallelismFor(unsigned processors, unsigned long long freeBytes) {
    constexpr unsigned long long kPerCompiler = 1ull << 30;
    const unsigned long long byMemory = freeBytes / kPerCompiler;
    // 8 processors with 5.5 GiB free give 5; below 1 GiB byMemory is 0 and the outer max still
    // gives 1.
    return (unsigned)std::max<unsigned long long>(1, std::min<unsigned long long>(std::max(processors, 1u), byMemory));
}

unsigned DefaultParallelism() {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    MEMORYSTATUSEX memory{sizeof(memory)};
    // Without a figure for the memory, the processors alone decide.
    const unsigned long long free = ::GlobalMemoryStatusEx(&memory) ? memory.ullAvailPhys : ~0ull;
    return ParallelismFor(info.dwNumberOfProcessors, free);
}
