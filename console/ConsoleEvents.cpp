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
    if (operation_ && line.rfind(operation_->errorPrefix, 0) == 0) ++errorLines_;
    output_.Line(line);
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
        output_.Line(first ? caption + L"：" + line : line);
        first = false;
    }
}

int ConsoleEvents::Ask(const std::wstring& text, const std::wstring& caption, UINT flags) {
    Tell(text, caption, flags);
    if (yes_) {
        int answer = YesAnswer(flags);
        output_.Line(L"→ " + AnswerName(answer) + L"（--yes）");
        return answer;
    }
    // Nobody is there to answer: the answer that changes nothing, and the
    // run's exit code says that a question went unanswered.
    unanswered_ = true;
    int answer = tk::Application::CautiousAnswer(flags);
    output_.Line(L"→ " + AnswerName(answer) + L"（未回答：没有 --yes。not answered: no --yes）");
    return answer;
}

void ConsoleEvents::OperationStarted(const Operation& operation) {
    operation_ = &operation;
    completed_ = false;
}

void ConsoleEvents::OperationEnded(const Operation& operation, bool completed) {
    completed_ = completed;
    output_.EndProgress();
    status_.clear();
    if (completed) output_.Line(operation.completionMessage);
}

ExitCode ConsoleEvents::RunExitCode(bool endedEarly) const {
    if (stoppedByUser_) return kExitStopped;
    if (unanswered_) return kExitUnanswered;
    if (errorLines_ > 0) return kExitFailed;
    if (!completed_ || endedEarly) return kExitRefused;
    return kExitDone;
}

}  // namespace kc
