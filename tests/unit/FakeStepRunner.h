#pragma once
// A runner that starts nothing: the engine's steps are noted, and the test
// says when each gives a line and ends; what ends by itself (the unmapping
// of w:) is posted and ends when the test delivers it. No console, no pause.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jobs/StepRunner.h"
#include "base/Text.h"
#include "tests/unit/FakeDisk.h"

class FakeStepRunner : public StepRunner {
public:
    struct Started {
        RunId id;
        std::wstring commandLine;
        std::wstring script;  // the text of a script step, read as it starts
        bool ownConsole = true;
        std::wstring folder;  // its working folder
    };

    // Where the scripts are read from: the test's disk, or (none) the real one.
    FakeDisk* disk = nullptr;

    std::vector<Started> started;
    std::map<RunId, Started> running;
    size_t mostAtOnce = 0;
    int stopAlls = 0;
    int unmaps = 0;  // "subst w: /d" started
    // What runs that end by themselves report, in order, for Deliver.
    std::vector<std::function<void()>> posted;

    RunId Start(const std::wstring& commandLine, const std::wstring& folder, bool ownConsole) override {
        Started s{++next_, commandLine, {}, ownConsole, folder};
        if (commandLine.size() > 2 && commandLine.front() == L'"' && commandLine.ends_with(L".bat\"")) {
            const std::wstring file = commandLine.substr(1, commandLine.size() - 2);
            std::string bytes;
            if (disk)
                s.script = disk->Text(file);
            else if (base::ReadFileBytes(file, bytes))
                s.script = base::ToWide(bytes, CP_ACP);
        }
        started.push_back(s);
        if (commandLine == L"subst w: /d") {
            // It ends by itself, later, as a real run does.
            ++unmaps;
            posted.push_back([this, id = s.id] {
                if (OnEnded) OnEnded(id, 0);
            });
            return s.id;
        }
        running[s.id] = s;
        mostAtOnce = std::max(mostAtOnce, running.size());
        return s.id;
    }
    void StopAll() override {
        ++stopAlls;
        running.clear();
    }

    // Hands out what was posted, as the message loop would.
    void Deliver() {
        while (!posted.empty()) {
            auto next = std::move(posted.front());
            posted.erase(posted.begin());
            next();
        }
    }
    // A line of a running step; false once the step is no longer running.
    bool Line(RunId id, const std::wstring& line, Part part = Part::WholeLine) {
        if (!running.count(id)) return false;
        if (OnLine) OnLine(id, line, part);
        return running.count(id) > 0;
    }
    void End(RunId id, DWORD code = 0) {
        if (!running.erase(id)) return;
        if (OnEnded) OnEnded(id, code);
    }
    // A step whose program could not start after all.
    void NotStart(RunId id) {
        if (!running.erase(id)) return;
        if (OnNotStarted) OnNotStarted(id);
    }
    void Finish(RunId id, const std::vector<std::wstring>& lines = {}, DWORD code = 0) {
        for (const auto& line : lines)
            if (!Line(id, line)) return;
        End(id, code);
    }

    // The package a compiler step builds ("dxCoreRS29"); empty for others.
    static std::wstring PackageOf(const std::wstring& commandLine) {
        const size_t end = commandLine.find(L".dpk\"");
        const size_t start = commandLine.rfind(L"\\", end);
        if (end == std::wstring::npos || start == std::wstring::npos) return {};
        return commandLine.substr(start + 1, end - start - 1);
    }

private:
    RunId next_ = 0;
};

// Timers that never fire by themselves: the test fires them.
class FakeTimers : public StepTimers {
public:
    std::vector<std::function<void()>> pending;
    void After(DWORD, std::function<void()> then) override { pending.push_back(std::move(then)); }
};
