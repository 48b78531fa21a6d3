#include "console/ConsoleEvents.h"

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

void ConsoleEvents::Log(const std::wstring& line) {
    if (operation_ && line.rfind(operation_->errorPrefix, 0) == 0) {
        ++errorLines_;
        versionErrors_.push_back(line);
    }
    output_.Line(line, WeightOf(line));
}

void ConsoleEvents::Output(const std::wstring& line) { output_.Line(line, Weight::Detail); }

Weight ConsoleEvents::WeightOf(const std::wstring& line) const {
    // What a dry run prints is its result: the changes.
    if (!operation_ || dryRun_) return Weight::Key;
    const Operation& op = *operation_;
    if (line.starts_with(op.errorPrefix)) return Weight::Key;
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

void ConsoleEvents::VersionEnded(const std::wstring& version, VersionState state, int) {
    if (report_) report_->VersionEnded(version, state, std::move(versionErrors_));
    versionErrors_.clear();
}

void ConsoleEvents::Status(const std::wstring& text) {
    status_ = text;
    ShowProgress();
}

void ConsoleEvents::ProgressStarted() {
    progress_ = 0;
    ShowProgress();
}

void ConsoleEvents::ProgressMoved(int position) {
    if (position == progress_) return;
    progress_ = position;
    ShowProgress();
}

void ConsoleEvents::StepsProgressed(const StepProgress& progress) {
    if (progress.versionPlanned > 1) Status(progress.Text());
}

void ConsoleEvents::ProgressEnded() {
    progress_ = -1;
    output_.EndProgress();
}

void ConsoleEvents::ShowProgress() {
    if (status_.empty()) return;
    output_.Progress(progress_ < 0 ? status_ : status_ + L" " + std::to_wstring(progress_) + L"%");
}

// A message box becomes its lines in the log, the caption before the first.
void ConsoleEvents::Tell(const std::wstring& text, const std::wstring& caption, UINT) {
    bool first = true;
    for (const auto& line : tk::SplitLines(text)) {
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
    completed_ = false;
    versionErrors_.clear();
    static const wchar_t* const kNames[] = {L"compile", L"install", L"uninstall"};
    if (report_) report_->OperationStarted(kNames[static_cast<int>(operation.kind)]);
}

void ConsoleEvents::OperationEnded(const Operation& operation, bool completed) {
    completed_ = completed;
    if (report_) report_->OperationEnded(completed);
    output_.EndProgress();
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
