#include "console/ConsoleEvents.h"

#include "console/Refusals.h"
#include "jobs/Operations.h"
#include "toolkit/Application.h"
#include "base/Text.h"

namespace kc {

namespace {

// The answer --yes gives: Yes where the box has it, else OK.
int YesAnswer(UINT flags) {
    UINT type = flags & MB_TYPEMASK;
    return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
}

std::wstring AnswerName(int answer) {
    switch (answer) {
    case IDYES: return L"是";
    case IDNO: return L"否";
    case IDOK: return L"确定";
    default: return L"取消";
    }
}

}  // namespace

std::wstring CommandLineWording(const std::wstring& text) {
    static const struct {
        const wchar_t* button;
        const wchar_t* command;
    } kButtons[] = {{L"编译", L"compile"}, {L"安装", L"install"}, {L"卸载", L"uninstall"}};
    std::wstring out = text;
    for (const auto& b : kButtons)
        out = base::ReplaceAll(out, L"请点击\"" + std::wstring(b.button) + L"\"按钮",
                             L"请运行\u201cKestrune " + std::wstring(b.command) + L"\u201d");
    return out;
}

void ConsoleEvents::Log(const std::wstring& line) {
    summary_.Logged(line);
    // A line before the operation began is the engine refusing to begin it
    // (the suite folder it cannot carry): a refusal, with its code.
    if (!inOperation_) {
        output_.Refuse(kRefusedByRun, line);
        return;
    }
    if (operation_ && line.starts_with(operation_->errorPrefix)) {
        ++errorLines_;
        const ErrorRecord error = ReadErrorLine(line, operation_->errorPrefix, version_);
        output_.Error(CommandLineForm(error));
        if (report_) report_->Error(error);
        return;
    }
    output_.Line(CommandLineWording(line), WeightOf(line));
}

void ConsoleEvents::Output(const std::wstring& line) { output_.Line(line, Weight::Detail); }

Weight ConsoleEvents::WeightOf(const std::wstring& line) const {
    // What a dry run prints is its result: the changes.
    if (!operation_ || dryRun_) return Weight::Key;
    const Operation& op = *operation_;
    if (line.starts_with(L"Dev 的") &&
        (line.ends_with(op.successSuffix) || (!op.errorsLineMiddle.empty() && line.find(op.errorsLineMiddle) != std::wstring::npos)))
        return Weight::Key;
    // What the window shows in its status line too, but for each version's
    // header: a version refused or passed over, a stop.
    if (line == status_ && !line.starts_with(op.headerPrefix)) return Weight::Key;
    return Weight::Normal;
}

void ConsoleEvents::ChangesWorkedOut(const std::wstring& version, const reg::ChangeList& changes) {
    if (report_) report_->Changes(version, changes);
}

void ConsoleEvents::FilesWorkedOut(const std::wstring& version, const std::vector<FileChange>& files) {
    if (report_) report_->Files(version, files);
}

void ConsoleEvents::PartPassedOver(const std::wstring& version, const std::wstring& part, const std::wstring& reason) {
    summary_.PartPassedOver(version, part, reason);
}

void ConsoleEvents::VersionStarted(int listIndex) {
    // A version begins: the run changes things from here on, and the log
    // file takes its lines as they come.
    output_.CommitLog();
    for (const SelectedIde& s : request_.ides)
        if (s.listIndex == listIndex) version_ = s.ide.version;
    summary_.VersionStarted(version_);
}

void ConsoleEvents::StepEnded(const StepIdentity& step, StepResult result, const std::vector<std::wstring>&) {
    summary_.StepEnded(step, result);
}

void ConsoleEvents::VersionEnded(const std::wstring& version, VersionState state, int errorLines) {
    summary_.VersionEnded(version, state, errorLines);
    if (state == VersionState::Done || state == VersionState::Unchanged) versionsDone_.push_back(version);
}

void ConsoleEvents::StepsProgressed(const StepProgress& progress) {
    summary_.StepsProgressed(progress);
    output_.Progress(L"[" + std::to_wstring(progress.done) + L"/" + std::to_wstring(progress.planned) + L"] " +
                     progress.Text());
}

// A message box becomes its lines in the log, the caption before the first.
void ConsoleEvents::Tell(const std::wstring& text, const std::wstring& caption, UINT) {
    bool first = true;
    const std::vector<std::wstring> lines = base::SplitLines(CommandLineWording(text));
    // A version passed over after a notice or a question: its first line says why.
    if (!lines.empty()) summary_.Logged(lines[0]);
    for (const auto& line : lines) {
        output_.Line(first ? caption + L"：" + line : line, Weight::Key);
        first = false;
    }
}

int ConsoleEvents::Ask(const std::wstring& text, const std::wstring& caption, UINT flags) {
    Tell(text, caption, flags);
    if (yes_) {
        int answer = YesAnswer(flags);
        output_.Line(L"→ " + AnswerName(answer) + L"（--yes）", Weight::Key);
        return answer;
    }
    // Nobody is there to answer: the answer that changes nothing, and the
    // run's exit code says that a question went unanswered.
    unanswered_ = true;
    int answer = tk::Application::CautiousAnswer(flags);
    output_.Line(L"→ " + AnswerName(answer) + L"（未回答：没有 --yes。not answered: no --yes）", Weight::Key);
    return answer;
}

void ConsoleEvents::OperationStarted(const Operation& operation) {
    operation_ = &operation;
    inOperation_ = true;
    completed_ = false;
    ++operations_;
    status_.clear();
    summary_.OperationStarted(operation.idleCaption);
    for (const SelectedIde& s : request_.ides) summary_.Ticked(s.ide.version);
    static const wchar_t* const kNames[] = {L"compile", L"install", L"uninstall"};
    if (report_) report_->OperationStarted(kNames[static_cast<int>(operation.kind)]);
}

void ConsoleEvents::OperationEnded(const Operation& operation, bool completed) {
    completed_ = completed;
    summary_.OperationEnded();
    output_.EndProgress();
    // Each version as it ended and the whole, before the end line.
    const std::vector<std::wstring> lines = summary_.Lines();
    for (size_t i = 0; i < lines.size(); ++i) output_.Line(lines[i], i + 1 == lines.size() ? Weight::Key : Weight::Normal);
    // A completed run's last status is its end line (done, with errors, or
    // the versions not done); a stopped or refused run ends on its reason.
    if (completed)
        output_.Line(dryRun_ ? L"预览完毕，未作任何更改。dry run: nothing was changed."
                     : status_.empty()                    ? operation.completionMessage
                                                          : status_,
                     Weight::Key);
    status_.clear();
}

ExitCode ConsoleEvents::RunExitCode(bool notDone) const {
    if (stoppedByUser_) return kExitStopped;
    if (unanswered_) return kExitUnanswered;
    if (errorLines_ > 0 || (completed_ && notDone)) return kExitFailed;
    if (!completed_) return kExitRefused;
    return kExitDone;
}

}  // namespace kc
