#include "app/WindowEvents.h"

#include <algorithm>

#include "app/ControlIds.h"
#include "environment/DelphiVersion.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

namespace {

// The status bar's panels at rest, and while an operation runs: its
// progress in a panel of its own, beside the status text, so that neither
// hides the other.
const std::vector<int> kIdlePanels{406, 50};
const std::vector<int> kRunningPanels{276, 130, 50};
constexpr int kProgressPanel = 1;

}  // namespace

WindowEvents::WindowEvents(const WindowControls& controls) : controls_(controls) {}

void WindowEvents::SetControlsIdle(bool idle, const Operation* running) {
    controls_.optionsGroup.SetEnabled(idle);
    controls_.versionList.SetEnabled(idle);
    for (size_t i = 0; i < controls_.operationButtons.size(); ++i)
        controls_.operationButtons[i]->SetEnabled(idle || (running && static_cast<size_t>(running->kind) == i));
}

tk::Button& WindowEvents::ButtonOf(OperationKind kind) { return *controls_.operationButtons[static_cast<size_t>(kind)]; }

void WindowEvents::Log(const std::wstring& line) { controls_.log.Add(line); }

void WindowEvents::LogLines(const std::vector<std::wstring>& lines) { controls_.log.Add(lines); }

void WindowEvents::Status(const std::wstring& text) {
    current_ = text;
    ShowStatus();
}

void WindowEvents::ShowStatus() {
    controls_.statusBar.SetPanelText(0, running_ && !count_.empty() ? count_ + L" " + current_ : current_);
}

void WindowEvents::VersionStarted(const std::wstring& version) {
    for (size_t row = 0; row < controls_.ides.size(); ++row)
        if (controls_.ides[row].version == version) controls_.versionList.SetItemIndex((int)row);
}

void WindowEvents::ProgressStarted() {
    if (!progressBar_) {
        progressBar_ = std::make_unique<tk::ProgressBar>();
        progressBar_->Create(controls_.statusBar.Handle(), {}, IDC_JOB_PROGRESS);
    }
    progressBar_->SetRange(0, 100);
    progressBar_->SetStep(1);
    progressBar_->SetPosition(0);
    // In its panel, and kept there when the window moves to a monitor of
    // another scale.
    controls_.statusBar.SetPanelWidths(kRunningPanels);
    controls_.statusBar.PlaceInPanel(*progressBar_, kProgressPanel);
    ++bars_;
    barHighest_ = -1;
    RecordBar(0);
}

void WindowEvents::ProgressMoved(int position) {
    if (!progressBar_) return;
    progressBar_->SetPosition(position);
    RecordBar(position);
}

// A bar at its end lives only until the step's process ends: what it showed
// stays readable on the status bar.
void WindowEvents::RecordBar(int position) {
    if (position <= barHighest_) return;
    barHighest_ = position;
    const HWND bar = controls_.statusBar.Handle();
    ::SetPropW(bar, KESTRUNE_BARS_PROP, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(bars_)));
    ::SetPropW(bar, (KESTRUNE_BAR_PROP + std::to_wstring(bars_)).c_str(),
               reinterpret_cast<HANDLE>(static_cast<INT_PTR>(position + 1)));
}

// The run's steps ended of all planned (every version and platform), then
// the version and platform of the step that ended last; a version that is
// one template step keeps its header. The task bar button shows the count.
void WindowEvents::StepsProgressed(const StepProgress& progress) {
    count_ = L"[" + std::to_wstring(progress.done) + L"/" + std::to_wstring(progress.planned) + L"]";
    if (progress.versionPlanned > 1) current_ = progress.step.Short();
    ShowStatus();
    // As the bars: a count lives in the text only until the next one.
    const HWND bar = controls_.statusBar.Handle();
    if (static_cast<INT_PTR>(progress.done) + 1 > reinterpret_cast<INT_PTR>(::GetPropW(bar, KESTRUNE_COUNT_PROP)))
        ::SetPropW(bar, KESTRUNE_COUNT_PROP, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(progress.done) + 1));
    const INT_PTR total = static_cast<INT_PTR>(progress.planned) + 1;
    if (reinterpret_cast<INT_PTR>(::GetPropW(bar, KESTRUNE_TOTAL_PROP)) != total) {
        ::SetPropW(bar, KESTRUNE_TOTAL_PROP, reinterpret_cast<HANDLE>(total));
        ::SetPropW(bar, KESTRUNE_TOTALS_PROP,
                   reinterpret_cast<HANDLE>(reinterpret_cast<INT_PTR>(::GetPropW(bar, KESTRUNE_TOTALS_PROP)) + 1));
    }
    if (progress.versionPlanned > 1 && std::find(named_.begin(), named_.end(), current_) == named_.end()) {
        named_.push_back(current_);
        ::SetPropW(bar, (KESTRUNE_NAMED_PROP + current_).c_str(), reinterpret_cast<HANDLE>(1));
    }
    taskbar_.SetProgress(progress.done, progress.planned, failed_);
}

void WindowEvents::StepEnded(const StepIdentity&, StepResult result, const std::vector<std::wstring>&) {
    if (result == StepResult::Failed) failed_ = true;
}

void WindowEvents::VersionEnded(const std::wstring&, VersionState state, int errorLines) {
    if (state == VersionState::DoneWithErrors || state == VersionState::Stopped || errorLines > 0) unfinished_ = true;
}

void WindowEvents::ProgressEnded() { progressBar_.reset(); }

void WindowEvents::Tell(const std::wstring& text, const std::wstring& caption, UINT flags) {
    // A refusal or a skip stays in sight once its box is closed, in place of
    // what the last run left there.
    Status(text.substr(0, text.find(L'\r')));
    tk::Application::MessageBox(text, caption, MB_OK | flags);
}

int WindowEvents::Ask(const std::wstring& text, const std::wstring& caption, UINT flags) {
    return tk::Application::MessageBox(text, caption, flags);
}

int WindowEvents::AskWithChanges(const std::wstring& text, const std::wstring& caption, UINT flags,
                                 const std::vector<VersionChanges>& changes) {
    std::wstring summary;
    for (const VersionChanges& v : changes) {
        if (v.changes.Empty()) continue;
        summary += L"\r\nDev的" + v.version + L"版本：" +
                   reg::ChangeSummary(v.changes, DelphiVersion::RegistryBaseKey(v.version));
    }
    if (summary.empty()) return Ask(text, caption, flags);
    // Every change, worded as the log words them.
    std::vector<std::wstring> all;
    for (const VersionChanges& v : changes)
        for (std::wstring& line : ChangesLines(v.version, v.changes)) all.push_back(std::move(line));
    return tk::AskWithList(text + L"\r\n\r\n将修改注册表：" + summary + L"\r\n\r\n点击“帮助”可查看全部修改。", caption,
                           flags, caption + L"：将修改的注册表", all);
}

void WindowEvents::OperationStarted(const Operation& operation) {
    const HWND bar = controls_.statusBar.Handle();
    for (; bars_ > 0; --bars_) ::RemovePropW(bar, (KESTRUNE_BAR_PROP + std::to_wstring(bars_)).c_str());
    ::RemovePropW(bar, KESTRUNE_BARS_PROP);
    ::RemovePropW(bar, KESTRUNE_COUNT_PROP);
    ::RemovePropW(bar, KESTRUNE_TOTAL_PROP);
    ::RemovePropW(bar, KESTRUNE_TOTALS_PROP);
    for (const std::wstring& name : named_) ::RemovePropW(bar, (KESTRUNE_NAMED_PROP + name).c_str());
    named_.clear();
    ::SetPropW(bar, KESTRUNE_RUNS_PROP, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(++runs_)));
    running_ = true;
    failed_ = unfinished_ = false;
    count_.clear();
    upToDate_.clear();
    taskbar_.SetWindow(controls_.form.Handle());
    controls_.statusBar.SetPanelWidths(kRunningPanels);
    ButtonOf(operation.kind).SetText(operation.stopCaption);
    SetControlsIdle(false, &operation);
}

void WindowEvents::OperationStopped(const Operation& operation) {
    running_ = false;
    ShowStatus();
    ButtonOf(operation.kind).SetText(operation.idleCaption);
    SetControlsIdle(true);
}

void WindowEvents::OperationEnded(const Operation& operation, bool completed) {
    // The run's last status alone, over the whole line again.
    running_ = false;
    controls_.statusBar.SetPanelWidths(kIdlePanels);
    // The log says them per version; the status after the run, all of them.
    if (completed && !upToDate_.empty()) {
        std::wstring counts;
        for (const std::wstring& line : upToDate_) counts += (counts.empty() ? L"" : L"；") + line;
        current_ += L"（" + counts + L"）";
    }
    ShowStatus();
    taskbar_.Clear();
    taskbar_.FlashUnlessInFront();
    // The last line (where the log file is) is long: the log shows the
    // start of its lines again, not their ends.
    ::SendMessageW(controls_.log.Handle(), WM_HSCROLL, SB_LEFT, 0);
    SetControlsIdle(true);
    ButtonOf(operation.kind).SetText(operation.idleCaption);
    // A build with errors or stopped is not installed: the focus stays
    // with the operation's own button, to run it again.
    if (completed && !failed_ && !unfinished_) ButtonOf(operation.focusAfter).SetFocus();
    else if (completed) ButtonOf(operation.kind).SetFocus();
}
