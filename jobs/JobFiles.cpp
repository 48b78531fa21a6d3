// The engine's job files: the scripts and the registry edit tool written
// into the temporary folder, noted in the ledger first, deleted once
// nothing uses them.
#include <algorithm>

#include "jobs/ActiveRun.h"
#include "keptstate/JobFileLedger.h"
#include "base/Exceptions.h"
#include "base/Text.h"

namespace {

// A job file still in use is tried again this often, this many times: the
// registry edit tool that an ended script had started finishes its call
// first (milliseconds, longer on a loaded machine).
constexpr DWORD kInUseRetryMs = 100;
constexpr int kInUseRetries = 50;

}  // namespace

// Deletes a job file; one in use is tried again on a timer for a while,
// then at the next clean-up (and, noted in the ledger, at the next start).
// False while it is there.
bool JobEngine::DeleteJobFile(const std::wstring& file) {
    if (!disk_.Delete(file)) return false;
    JobFileLedger::Remove(file);
    std::erase(jobFiles_, file);
    return true;
}

void JobEngine::RetryBusyJobFiles(int triesLeft) {
    const unsigned serial = ++retrySerial_;
    retrying_ = true;
    timers_->After(kInUseRetryMs, [this, serial, triesLeft] {
        if (serial != retrySerial_) return;
        retrying_ = false;
        // The files of a run that started meanwhile are its own.
        if (run_ && !run_->Stopped()) return;
        bool busy = false;
        try {
            for (const std::wstring& file : std::vector<std::wstring>(jobFiles_)) busy = !DeleteJobFile(file) || busy;
        } catch (...) {
            // As in ClearJobFiles: the clean-up raises no error of its own.
        }
        if (busy && triesLeft > 1) RetryBusyJobFiles(triesLeft - 1);
    });
}

// Notes a job file before it is written, so that a kill leaves it noted.
void JobEngine::NoteJobFile(const std::wstring& file) {
    JobFileLedger::Add(file);
    if (std::find(jobFiles_.begin(), jobFiles_.end(), file) == jobFiles_.end()) jobFiles_.push_back(file);
}

void JobEngine::ClearJobFiles() {
    // The files of steps that run are theirs until the run ends.
    if (run_ && !run_->Stopped()) return;
    try {
        std::vector<std::wstring> files = jobFiles_;
        if (!registryTool_.empty() && std::find(files.begin(), files.end(), registryTool_) == files.end())
            files.push_back(registryTool_);
        bool busy = false;
        for (const std::wstring& file : files) busy = !DeleteJobFile(file) || busy;
        if (busy) {
            for (const std::wstring& file : files)
                if (disk_.Exists(file) && std::find(jobFiles_.begin(), jobFiles_.end(), file) == jobFiles_.end())
                    jobFiles_.push_back(file);
            RetryBusyJobFiles(kInUseRetries);
        }
    } catch (...) {
        // Clean-up runs on every way out, an error report among them: it
        // must not raise an error of its own.
    }
}

// Writes the registry edit tool beside the scripts; false ends the click.
bool JobEngine::WriteRegistryTool() {
    const std::wstring file = tempFolder_ + L"RegeditEx.exe";
    JobFileLedger::Add(file);
    registryTool_ = file;
    try {
        disk_.Write(file, LoadResourceBytes(L"rc_RegeditEx"));
    } catch (const base::Exception&) {
        events_.Tell(L"释放RegeditEx.exe文件意外错误！！", L"信息", MB_ICONINFORMATION);
        return false;
    }
    if (!disk_.Exists(file)) {
        events_.Tell(L"安装必须的RegeditEx.exe文件未找到错误！！", L"信息", MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// A script step's .bat: deleted at once when nothing holds it, else with
// the run's other job files.
void JobEngine::DeleteStepScript(const std::wstring& file) {
    if (!file.empty()) DeleteJobFile(file);
}
