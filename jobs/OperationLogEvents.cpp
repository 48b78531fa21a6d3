/*
 * Passes job events on to next_ and keeps a copy of a run's lines in a log file. OperationStarted
 * opens the file and writes the waiting header lines; Log, LogLines and, if wanted, Output append
 * to it; OperationEnded closes it and logs where it is or why it is missing. Between start and end
 * run_ holds the state, and outside a run events are only forwarded.
 */
#include "jobs/OperationLogEvents.h"

#include "jobs/FrontDoor.h"
#include "jobs/Operations.h"

OperationLogEvents::OperationLogEvents(JobEvents& shown, std::wstring folder)
    : ForwardingEvents(shown), folder_(std::move(folder)) {}

OperationLogEvents::~OperationLogEvents() = default;

std::wstring OperationLogEvents::WrittenLine(const std::wstring& path) { return L"本次输出信息已保存到：" + path; }

std::wstring OperationLogEvents::NotWrittenLine(const std::wstring& folder, const std::wstring& reason) {
    return L"本次输出信息未能保存到日志文件（无法写入" + (folder.empty() ? std::wstring(L"日志目录") : folder) +
           (reason.empty() ? L"" : L"：" + reason) + L"）。";
}

std::wstring OperationLogEvents::IncompleteLine(const std::wstring& path, const std::wstring& reason) {
    return L"本次输出信息未能完整保存到：" + path + (reason.empty() ? L"" : L"（" + reason + L"）");
}

void OperationLogEvents::Log(const std::wstring& line) {
    next_.Log(line);
    if (!run_) return;
    // Set even when no file is open, so that OperationEnded reports the missing file instead of
    // taking the run for one that logged nothing.
    run_->lines = true;
    // One failed write marks the whole file incomplete for good, though later lines are still
    // tried.
    if (run_->opened && !run_->file.Add(line)) run_->complete = false;
}

void OperationLogEvents::Output(const std::wstring& line) {
    next_.Output(line);
    if (!keepOutput_ || !run_) return;
    // Output alone is no reason to keep a file: a run that logged nothing
    // (refused before its first line) still leaves none.
    if (run_->opened && !run_->file.Add(line)) run_->complete = false;
}

void OperationLogEvents::LogLines(const std::vector<std::wstring>& lines) {
    next_.LogLines(lines);
    if (!run_ || lines.empty()) return;
    run_->lines = true;
    for (const std::wstring& line : lines)
        if (run_->opened && !run_->file.Add(line)) run_->complete = false;
}

void OperationLogEvents::OperationStarted(const Operation& operation) {
    auto run = std::make_unique<RunLog>();
    if (!folder_.empty()) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        run->opened = run->file.Open(folder_, operation.idleCaption, now);
        run->startedAt = ::GetTickCount64();
        for (const auto& line : header_)
            if (run->opened && !run->file.Add(line)) run->complete = false;
    }
    // Cleared even when no file could be opened, so header lines never carry over into a later
    // run.
    header_.clear();
    run_ = std::move(run);
    next_.OperationStarted(operation);
}

void OperationLogEvents::OperationEnded(const Operation& operation, bool completed) {
    if (run_) {
        // Taken out of run_ first, so the run is over for this object before its closing lines are
        // sent, and a second end without a start only forwards.
        std::unique_ptr<RunLog> run = std::move(run_);
        // The file ends with when the run ended and how long it took.
        if (run->opened && run->lines) {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            // The duration comes from the tick count, which a change of the system clock doesn't
            // affect: 5000 at the start and 65000 now give 60000 ms.
            if (!run->file.Add(frontdoor::RunEndLine(now, ::GetTickCount64() - run->startedAt))) run->complete = false;
        }
        // Must come before the delete below, which can fail while the file is still open.
        run->file.Close();
        if (!run->lines) {
            // A run refused before its first line (a message box said why)
            // leaves no empty file to push an older log out.
            if (run->opened) ::DeleteFileW(run->file.Path().c_str());
            lastFile_.clear();
        } else if (!run->opened) {
            lastFile_.clear();
            next_.Log(NotWrittenLine(folder_, run->file.FailureReason()));
        } else {
            lastFile_ = run->file.Path();
            next_.Log(run->complete ? WrittenLine(lastFile_) : IncompleteLine(lastFile_, run->file.FailureReason()));
        }
    }
    next_.OperationEnded(operation, completed);
}
