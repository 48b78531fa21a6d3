// The engine's run: work in turn, versions begun and opened, steps started
// and ended, the stop and the end. The plan, the job files and the registry
// changes are in files of their own.
#include "jobs/JobEngine.h"
#include "jobs/LoadCheck.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "environment/DelphiVersion.h"
#include "jobs/ActiveRun.h"
#include "jobs/OutputInterpreter.h"
#include "keptstate/JobFileLedger.h"
#include "keptstate/RunningNote.h"
#include "scripts/OutputStaging.h"
#include "toolkit/Application.h"
#include "base/Text.h"

namespace {

const wchar_t kUnsafeDevPath[] =
    L"Dev的安装目录中含有批处理无法安全处理的字符（& | < > ^），请将Dev源代码移到不含这些字符的目录后再试！";

const wchar_t kDryRunDone[] = L"预览完毕，未作任何更改。";

const wchar_t kPathListSeparator[] =
    L"Dev的安装目录中含有分号（;），IDE的路径列表会把它拆成几项，请将Dev源代码移到不含分号的目录后再试！";

const wchar_t kPercentInDevPath[] =
    L"Dev的安装目录中含有百分号（%），批处理会把它当作变量展开，请将Dev源代码移到不含百分号的目录后再试！";

// A "%" reaches every command as written only through a template that
// passes the folder straight to its commands; the written scripts keep it
// in variables.
bool CarriesPercent(const Operation& op, const JobRequest& request) {
    for (const SelectedIde& s : request.ides) {
        const bool templateOnly =
            DelphiVersion::UsesTemplates(s.ide.version) && !(request.options.win64 && DelphiVersion::HasWin64(s.ide.version));
        if (!templateOnly || TemplateSetsSuiteFolder(op)) return false;
    }
    return true;
}

// Why a suite folder cannot go into the scripts and the IDE's lists; empty
// when it can.
std::wstring SuiteFolderRefusal(const Operation& op, const JobRequest& request) {
    const std::wstring& path = request.suite.Path();
    if (HasUnsafeBatchChars(path)) return kUnsafeDevPath;
    if (path.find(L';') != std::wstring::npos) return kPathListSeparator;
    if (path.find(L'%') != std::wstring::npos && !CarriesPercent(op, request)) return kPercentInDevPath;
    return {};
}

// How long a stopping run waits for its last step (the unmapping of w:)
// before it ends all the same.
constexpr DWORD kLastStepWaitMs = 5000;

// A version's end waits this often, this many times (a minute), for an old
// output's deletion beside the build, so that one that fails is its error.
constexpr DWORD kBesideWorkRetryMs = 100;
constexpr int kBesideWorkWaits = 600;

bool BesideWorkUnderWay(const VersionJob& job) {
    return job.asideDeleted.valid() &&
           job.asideDeleted.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

}  // namespace

std::wstring StepProgress::Text() const {
    return step.Short() + L" " + std::to_wstring(versionDone) + L"/" + std::to_wstring(versionPlanned);
}

JobEngine::JobEngine(JobEvents& events, std::wstring tempFolder, std::unique_ptr<StepRunner> runner,
                     std::unique_ptr<StepTimers> timers)
    : events_(events), tempFolder_(std::move(tempFolder)), runner_(std::move(runner)), timers_(std::move(timers)) {
    if (!runner_) runner_ = MakeConsoleStepRunner();
    if (!timers_) timers_ = MakeThreadTimers();
    runner_->OnLine = [this](StepRunner::RunId id, const std::wstring& line, StepRunner::Part part) {
        // A stalled line's beginning comes again within the whole line: it
        // may move the bar, and only the whole line is logged and counted.
        if (part == StepRunner::Part::LineBeginning)
            DispatchToStep(id, [this, line](size_t step) { ShowLineBeginning(step, line); });
        else
            DispatchToStep(id, [this, line](size_t step) { HandleLine(step, line); });
    };
    // A stop's last step ends the stop, however it ends.
    auto lastStepEnded = [this](StepRunner::RunId id) {
        if (!run_ || !run_->closing || run_->closing->last != id) return false;
        const unsigned serial = run_->serial;
        Dispatch([this, serial] {
            if (!run_ || run_->serial != serial || !run_->closing) return;
            run_->closing->last = 0;
            FinishStop();
        });
        return true;
    };
    runner_->OnEnded = [this, lastStepEnded](StepRunner::RunId id, DWORD code) {
        if (lastStepEnded(id)) return;
        DispatchToStep(id, [this, code](size_t step) { StepEnded(step, code, true); });
    };
    runner_->OnNotStarted = [this, lastStepEnded](StepRunner::RunId id) {
        if (lastStepEnded(id)) return;
        DispatchToStep(id, [this](size_t step) { StepEnded(step, 0, false); });
    };
    // Job files that a killed run of ours left behind.
    JobFileLedger::Sweep(tempFolder_);
}

JobEngine::~JobEngine() {
    runner_->OnLine = nullptr;
    runner_->OnEnded = nullptr;
    runner_->OnNotStarted = nullptr;
    runner_->StopAll();
}

const Operation* JobEngine::Running() const { return run_ && !run_->Stopped() ? &run_->op : nullptr; }

// ---- Starting --------------------------------------------------------------------

void JobEngine::Run(const Operation& op, const JobRequest& request) {
    Start(op, request);
    // The run's job files still in use are the run's too: a program that
    // ends after it would leave them to the next start.
    tk::Application::PumpUntil([this] { return !run_ && !retrying_; });
}

void JobEngine::Start(const Operation& op, const JobRequest& request) {
    if (run_) return;
    notDone_.clear();
    const std::wstring refusal = SuiteFolderRefusal(op, request);
    if (!refusal.empty()) {
        events_.Status(refusal);
        events_.Log(refusal);
        return;
    }
    // A dry run writes nothing: no question, no job file.
    // A compile's preview is part of an update's: what it would build.
    const bool dryRun = request.options.dryRun && (op.changesRegistry || op.kind == OperationKind::Compile);
    // A question asked once the plan is made comes there (AskBeforeWriting).
    if (op.confirmText && !dryRun && !op.confirmWithChangesOnly) {
        std::vector<VersionChanges> changes;
        if (op.changesRegistry && events_.ShowsChangesInQuestion()) changes = PreviewChanges(op, request);
        if (events_.AskWithChanges(op.confirmText, op.confirmCaption, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2,
                                   changes) != IDOK)
            return;
    }
    if (!dryRun) ClearJobFiles();
    if (op.needsRegistryTool && !dryRun && !WriteRegistryTool()) return;

    run_ = std::make_unique<ActiveRun>(++runSerial_, op, request);
    run_->dryRun = dryRun;
    events_.OperationStarted(op);
    Dispatch([this] {
        Plan(*run_);
        if (run_->versions.empty()) {
            EndRun();
            return;
        }
        if (run_->dryRun) return;
        RunningNote note{run_->op.idleCaption, {}, {}};
        for (const auto& v : run_->versions) note.versions.push_back(v.selected.ide.version);
        RunningNote::Write(note);
    });
}

// ---- The loop ------------------------------------------------------------------

void JobEngine::DispatchToStep(StepRunner::RunId id, std::function<void(size_t step)> work) {
    const unsigned serial = runSerial_;
    Dispatch([this, serial, id, work = std::move(work)] {
        if (!run_ || run_->serial != serial) return;
        auto it = run_->byRun.find(id);
        if (it != run_->byRun.end()) work(it->second);
    });
}

// Work arrives from the runner, the pause and the stop button. What comes
// while other work is under way (a message box shows meanwhile) waits for
// it; once all of it is done, the steps that may start now start.
void JobEngine::Dispatch(std::function<void()> work) {
    queued_.push_back(std::move(work));
    if (dispatching_) return;
    dispatching_ = true;
    try {
        while (!queued_.empty()) {
            while (!queued_.empty()) {
                std::function<void()> next = std::move(queued_.front());
                queued_.erase(queued_.begin());
                next();
            }
            if (run_) Settle();
        }
    } catch (...) {
        queued_.clear();
        dispatching_ = false;
        // The run ends as a stop does (the error report says why); a stop
        // that fails itself still ends the run.
        try {
            if (run_ && !run_->Stopped()) Stop(std::wstring());
        } catch (...) {
        }
        // Unless a stop's last step is still to end it.
        try {
            if (run_ && (!run_->closing || !run_->closing->last)) EndRun();
        } catch (...) {
        }
        throw;
    }
    dispatching_ = false;
}

void JobEngine::Settle() {
    ActiveRun& run = *run_;
    if (run.Stopped()) return;
    // Versions begin as soon as they may (the scheduler says which: those
    // of a pool take its place in their order).
    while (std::optional<size_t> v = run.scheduler->NextVersion()) {
        BeginVersion(*v);
        if (!run_ || run_->Stopped()) return;
    }
    while (std::optional<size_t> next = run.scheduler->FindWork()) {
        StartStep(*next);
        if (!run_ || run_->Stopped()) return;
    }
    const StepScheduler& s = *run.scheduler;
    bool allEnded = true;
    for (size_t v = 0; v < s.Versions(); ++v) allEnded = allEnded && s.Phase(v) == VersionPhase::Ended;
    if (allEnded) EndRun();
}

void JobEngine::BeginVersion(size_t index) {
    ActiveRun& run = *run_;
    ActiveRun::Version& v = run.versions[index];
    run.scheduler->BeginVersion(index);
    if (run.op.beforeScripts && run.op.beforeScripts(*v.job) != PreCheck::GoOn) {
        // It said why; nothing more of the operation runs.
        events_.VersionEnded(v.selected.ide.version, VersionState::Stopped, 0);
        run.scheduler->Halt();
        runner_->StopAll();
        EndRun();
        return;
    }
    events_.VersionStarted(v.selected.listIndex);
    events_.Status(v.header);
    // Nothing to wait for when nothing is to be built.
    if (pauseMs_ == 0 || NothingToBuild(index)) {
        OpenVersion(index);
        return;
    }
    const unsigned serial = run.serial;
    timers_->After(pauseMs_, [this, serial, index] {
        Dispatch([this, serial, index] {
            if (run_ && run_->serial == serial && !run_->Stopped()) OpenVersion(index);
        });
    });
}

void JobEngine::OpenVersion(size_t index) {
    ActiveRun& run = *run_;
    events_.Log(run.versions[index].header);
    // The bar shows while versions are open: anew for a version that opens
    // after the others have ended.
    if (!run.progressShown) {
        run.progressShown = true;
        run.progress = 0;
        for (auto& v : run.versions) v.inBar = false;
        events_.ProgressStarted();
    }
    run.versions[index].inBar = true;
    run.scheduler->OpenVersion(index);
}

void JobEngine::StartStep(size_t index) {
    ActiveRun& run = *run_;
    ActiveRun::Step& step = run.steps[index];
    const ResolvedStep& resolved = step.resolved;
    const PlannedStep& planned = run.scheduler->Steps()[index];
    run.scheduler->Started(index);
    if (SkipUpToDate(index)) {
        FinishStep(index, StepResult::UpToDate);
        return;
    }
    std::wstring commandLine = resolved.commandLine;
    if (!resolved.script.empty()) {
        step.scriptFile = tempFolder_ + RandomScriptName(ScriptNameRandom()) + L".bat";
        NoteJobFile(step.scriptFile);
        base::WriteFileBytes(step.scriptFile, base::FromWide(resolved.script, CP_ACP));
        // Quoted: a bare path with blanks would let Windows start another program.
        commandLine = L"\"" + step.scriptFile + L"\"";
    }
    // The tree it rewrites in place stays as it was for the version's end.
    if (!resolved.keptTree.empty() && !KeepTreeAsItWas(resolved.keptTree) && base::DirectoryExists(resolved.keptTree))
        events_.Log(L"编译输出目录" + resolved.keptTree + L"正被使用，无法先保留原样，将直接覆盖；这次编译不成功时它无法恢复。");
    events_.StepStarted(planned.id);
    // The scripts find the registry edit tool in their working folder.
    step.run = runner_->Start(commandLine, tempFolder_, resolved.ownConsole);
    if (!step.run) {
        StepEnded(index, 0, false);
        return;
    }
    run.byRun[step.run] = index;
}

void JobEngine::HandleLine(size_t index, const std::wstring& text) {
    ActiveRun& run = *run_;
    ActiveRun::Step& step = run.steps[index];
    step.raw.push_back(text);
    const LineAction action = InterpretLine(text, run.op.errorPrefix, run.request.options.stopOnError, step.marker,
                                            step.resolved.buildDrive);
    if (action.error) ++step.errors;
    if (!action.logLine.empty()) {
        std::wstring line = action.logLine;
        const std::wstring& prefix = run.op.errorPrefix;
        if (step.resolved.namesItself && line.rfind(prefix, 0) == 0)
            line.insert(prefix.size(), run.scheduler->Steps()[index].id.Label() + L" ");
        step.output.push_back(std::move(line));
    }
    if (action.stop) {
        Stop(run.op.errorStopMessage, index);
        return;
    }
    if (action.progress >= 0) {
        step.marker = action.progress;
        MoveProgress();
    }
}

// A marker at the beginning of a line moves the bar at once, while the
// step still runs; nothing else of a line's beginning counts.
void JobEngine::ShowLineBeginning(size_t index, const std::wstring& text) {
    ActiveRun& run = *run_;
    ActiveRun::Step& step = run.steps[index];
    const LineAction action = InterpretLine(text, run.op.errorPrefix, false, step.marker, step.resolved.buildDrive);
    if (action.progress < 0) return;
    step.marker = action.progress;
    MoveProgress();
}

// The bar: the steps ended of the versions it shows, and how far their
// running steps say they are.
void JobEngine::MoveProgress() {
    ActiveRun& run = *run_;
    const StepScheduler& s = *run.scheduler;
    if (!run.progressShown) return;
    long long sum = 0, planned = 0;
    for (size_t v = 0; v < run.versions.size(); ++v) {
        if (!run.versions[v].inBar) continue;
        sum += (long long)s.VersionDone(v) * 100;
        planned += (long long)s.VersionPlanned(v);
    }
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (run.steps[i].run && !s.Finished(i) && run.versions[s.Steps()[i].version].inBar) sum += run.steps[i].marker;
    if (!planned) return;
    const int position = (int)std::min<long long>(100, sum / planned);
    if (position <= run.progress) return;
    run.progress = position;
    events_.ProgressMoved(position);
}

void JobEngine::StepEnded(size_t index, DWORD exitCode, bool started) {
    ActiveRun& run = *run_;
    ActiveRun::Step& step = run.steps[index];
    const ResolvedStep& resolved = step.resolved;
    const PlannedStep& planned = run.scheduler->Steps()[index];
    const std::wstring& prefix = run.op.errorPrefix;
    run.byRun.erase(step.run);
    DeleteStepScript(step.scriptFile);
    if (!started) {
        step.output.push_back(prefix + planned.id.Label() + L" 无法启动。");
        ++step.errors;
    } else if (resolved.exitCodeCounts && exitCode != 0 && step.errors == 0) {
        step.output.push_back(prefix + planned.id.Label() + L" 编译器以退出代码" + std::to_wstring(exitCode) + L"结束。");
        ++step.errors;
    }
    // Scripts count their error lines and go on; a compiler that failed
    // builds nothing that others may use.
    const bool failed = !started || (resolved.exitCodeCounts && step.errors > 0);
    const StepResult result = failed ? StepResult::Failed : StepResult::Built;
    // A script that met error lines goes on, but what it built is not one to keep.
    RecordEnd(index, failed || step.errors ? buildrecord::Result::Failed : buildrecord::Result::Built);
    for (const auto& line : step.raw) events_.Output(line);
    for (const auto& line : step.output) events_.Log(line);
    run.versions[planned.version].errors += step.errors;
    FinishStep(index, result);
}

// What follows a step's end, whether it ran or was up to date.
void JobEngine::FinishStep(size_t index, StepResult result) {
    ActiveRun& run = *run_;
    ActiveRun::Step& step = run.steps[index];
    const PlannedStep& planned = run.scheduler->Steps()[index];
    const bool failed = result == StepResult::Failed;
    events_.StepEnded(planned.id, result, step.output);

    const std::vector<size_t> notBuilt = run.scheduler->Ended(index, result);
    const std::wstring& verb = run.op.idleCaption;
    for (size_t n : notBuilt) {
        const StepIdentity& id = run.scheduler->Steps()[n].id;
        const std::wstring line = id.Label() + L" 未" + verb + L"：它需要的" +
                                  (planned.id.name.empty() ? planned.id.Label() : planned.id.name) + L"没有" + verb +
                                  L"成功。";
        events_.Log(line);
        events_.StepEnded(id, StepResult::NotBuilt, {line});
    }

    const StepScheduler& s = *run.scheduler;
    StepProgress progress{planned.id, s.Done(), s.Steps().size(), 0, 0};
    for (size_t i = 0; i < s.Steps().size(); ++i) {
        const PlannedStep& other = s.Steps()[i];
        if (other.version != planned.version || other.id.platform != planned.id.platform) continue;
        ++progress.versionPlanned;
        if (s.Finished(i)) ++progress.versionDone;
    }
    events_.StepsProgressed(progress);
    MoveProgress();

    if (failed && run.request.options.stopOnError) {
        Stop(run.op.errorStopMessage);
        return;
    }
    if (s.VersionFinished(planned.version) && s.Phase(planned.version) == VersionPhase::Open)
        FinishVersion(planned.version, kBesideWorkWaits);
}

// The step after the version's steps and its end line.
void JobEngine::FinishVersion(size_t index, int waitsLeft) {
    ActiveRun& run = *run_;
    ActiveRun::Version& v = run.versions[index];
    StepScheduler& s = *run.scheduler;
    // Waited for on a timer: the other versions go on meanwhile, and a stop
    // ends this one as it ends any open version.
    if (waitsLeft > 0 && BesideWorkUnderWay(*v.job)) {
        const unsigned serial = run.serial;
        timers_->After(kBesideWorkRetryMs, [this, serial, index, waitsLeft] {
            Dispatch([this, serial, index, waitsLeft] {
                if (run_ && run_->serial == serial && !run_->Stopped() &&
                    run_->scheduler->Phase(index) == VersionPhase::Open)
                    FinishVersion(index, waitsLeft - 1);
            });
        });
        return;
    }
    s.EndVersion(index);
    bool anyOpen = false;
    for (size_t other = 0; other < s.Versions(); ++other) anyOpen = anyOpen || s.Phase(other) == VersionPhase::Open;
    if (run.progressShown && !anyOpen) {
        run.progressShown = false;
        events_.ProgressEnded();
    }
    // Whole: every step built (or needed no build), and no error line.
    bool whole = v.errors == 0;
    for (size_t i = 0; i < s.Steps().size(); ++i)
        if (s.Steps()[i].version == index) {
            const StepResult r = s.ResultOf(i);
            whole = whole && r != StepResult::Failed && r != StepResult::NotBuilt && r != StepResult::Stopped;
        }
    v.job->wholeBuild = whole;
    if (run.op.afterScripts && !run.op.afterScripts(*v.job, reg::LiveRegistry())) ++v.errors;
    if (v.job->expected) v.errors += ReadBackChanges(run.op, *v.job);
    // Nothing is taken back for a package the IDE will not load: the user
    // sees why, and what to do, before the IDE starts.
    int notLoaded = 0;
    if (run.op.checksLoads) {
        const std::vector<IdeLoadReport> reports = CheckLoads(v.selected.ide, v.job->suite.WithoutBackSlash());
        std::vector<std::wstring> lines;
        for (const IdeLoadReport& r : reports)
            for (const load::Finding& f : r.result.findings) lines.push_back(run.op.errorPrefix + load::FindingLine(f));
        if (!lines.empty()) events_.LogLines(lines);
        v.errors += (int)lines.size();
        notLoaded = NotLoaded(reports);
    }
    if (v.errors) ++run.versionsWithErrors;
    SaveHashes(index);
    const std::vector<std::wstring> upToDate = UpToDateLines(index);
    for (const std::wstring& line : upToDate) {
        events_.Log(line);
        events_.Status(line);
        events_.UpToDateCounted(line);
    }
    const std::wstring& version = v.selected.ide.version;
    events_.Log(VersionEndLine(run.op, version, v.errors) +
                (notLoaded ? L"IDE将无法加载" + std::to_wstring(notLoaded) + L"个包！" : L""));
    events_.VersionEnded(version, v.errors ? VersionState::DoneWithErrors : VersionState::Done, v.errors);
}

// ---- Stopping and ending -------------------------------------------------------

void JobEngine::StopByUser() {
    const unsigned serial = runSerial_;
    Dispatch([this, serial] {
        if (run_ && run_->serial == serial && !run_->Stopped()) Stop(run_->op.userStopMessage);
    });
}

// Every running step ends with all it started, and nothing of them counts.
// `failing`: the step whose error line stops the run; its lines follow the
// stop's. What a cut-short step set up is undone as the stop's last step
// (a template's compile maps w: and unmaps it at its end: one that was
// stopped leaves it mapped; any other w: is the user's).
void JobEngine::Stop(const std::wstring& message, std::optional<size_t> failing) {
    ActiveRun& run = *run_;
    if (run.Stopped()) return;
    run.scheduler->Halt();
    runner_->StopAll();
    std::wstring last;
    for (size_t i = 0; i < run.steps.size(); ++i) {
        ActiveRun::Step& step = run.steps[i];
        if (!step.run || run.scheduler->Finished(i)) continue;
        if (last.empty()) last = step.resolved.whenStopped;
        run.scheduler->Ended(i, StepResult::Stopped);
        // A compiler ended halfway may leave a file cut short, where it
        // writes: in the staging folder (the output tree stays as it was).
        for (const std::wstring& file : step.resolved.outputs) ::DeleteFileW(StagedPath(file).c_str());
        RecordEnd(i, buildrecord::Result::Stopped);
        events_.StepEnded(run.scheduler->Steps()[i].id, StepResult::Stopped, {});
    }
    run.byRun.clear();
    run.closing = ActiveRun::Closing{message, failing, 0};
    if (!last.empty()) run.closing->last = runner_->Start(last, tempFolder_, true);
    if (!run.closing->last) {
        FinishStop();
        return;
    }
    const unsigned serial = run.serial;
    timers_->After(kLastStepWaitMs, [this, serial] {
        Dispatch([this, serial] {
            if (!run_ || run_->serial != serial || !run_->closing) return;
            run_->closing->last = 0;
            FinishStop();
        });
    });
}

void JobEngine::FinishStop() {
    ActiveRun& run = *run_;
    const ActiveRun::Closing closing = *run.closing;
    if (!closing.message.empty()) {
        events_.Status(closing.message);
        events_.Log(closing.message);
    }
    if (closing.failing) {
        for (const auto& line : run.steps[*closing.failing].raw) events_.Output(line);
        for (const auto& line : run.steps[*closing.failing].output) events_.Log(line);
    }
    const StepScheduler& s = *run.scheduler;
    for (size_t v = 0; v < run.versions.size(); ++v)
        if (s.Phase(v) == VersionPhase::Begun || s.Phase(v) == VersionPhase::Open) {
            if (run.op.whenStopped) run.op.whenStopped(*run.versions[v].job);
            events_.VersionEnded(run.versions[v].selected.ide.version, VersionState::Stopped, run.versions[v].errors);
        }
    ClearJobFiles();
    events_.OperationStopped(run.op);
    EndRun();
}

void JobEngine::EndRun() {
    SaveHashes(std::nullopt);
    std::unique_ptr<ActiveRun> run = std::move(run_);
    runner_->StopAll();
    if (run->progressShown) events_.ProgressEnded();
    const bool completed = !run->Stopped() && !run->refused;
    if (completed && run->dryRun)
        events_.Status(kDryRunDone);
    else if (completed)
        events_.Status(CompletionLine(run->op, run->versionsWithErrors, notDone_));
    RunningNote::Remove();
    events_.OperationEnded(run->op, completed);
    if (!run->dryRun) ClearJobFiles();
}
