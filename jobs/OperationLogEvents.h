#pragma once
// Events that also keep the operation's log: every log line of a run, from
// its start to its end, goes into a file of its own (see OperationLog), and
// when the run has ended one more line tells where that file is (or that it
// could not be written). The window puts it between the engine and its own
// events, so that the file holds exactly the lines it shows. A run that
// logged no line leaves neither a file nor that line.
//
#include <memory>
#include <string>
#include <vector>

#include "jobs/ForwardingEvents.h"
#include "keptstate/OperationLog.h"

class OperationLogEvents : public ForwardingEvents {
public:
    // `folder`: where the files go (OperationLog::DefaultFolder() for the
    // user's); empty when there is none, and then every run ends with the
    // line that its log could not be written.
    OperationLogEvents(JobEvents& shown, std::wstring folder);
    ~OperationLogEvents() override;

    // The line after a run whose log file is complete, and after one whose
    // file could not be made or not written in full.
    static std::wstring WrittenLine(const std::wstring& path);
    static std::wstring NotWrittenLine(const std::wstring& folder, const std::wstring& reason = L"");
    static std::wstring IncompleteLine(const std::wstring& path, const std::wstring& reason = L"");

    // The file of the run that ended last; empty when none was written.
    const std::wstring& LastFile() const { return lastFile_; }
    // The lines the next run's file begins with (what ran, on what); they
    // are not shown, and a run that logs nothing still leaves no file.
    void SetHeader(std::vector<std::wstring> lines) { header_ = std::move(lines); }
    // The file also keeps every line the scripts and compilers wrote (each
    // step's together, before what the log took of them); the front end
    // still shows only its log lines.
    void KeepOutputInFile(bool keep) { keepOutput_ = keep; }

    void Log(const std::wstring& line) override;
    void LogLines(const std::vector<std::wstring>& lines) override;
    void Output(const std::wstring& line) override;
    void OperationStarted(const Operation& operation) override;
    void OperationEnded(const Operation& operation, bool completed) override;

private:
    struct RunLog {
        OperationLog file;
        bool opened = false;
        bool lines = false;    // a line was logged
        bool complete = true;  // every line written so far
        ULONGLONG startedAt = 0;
    };

    std::wstring folder_;
    std::unique_ptr<RunLog> run_;  // the run under way (the engine runs one at a time)
    std::wstring lastFile_;
    std::vector<std::wstring> header_;
    bool keepOutput_ = false;
};
