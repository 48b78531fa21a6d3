#include "jobs/JobEngine.h"
#include "jobs/LoadCheck.h"

#include <algorithm>
#include <map>
#include <optional>

#include "environment/DelphiVersion.h"
#include "jobs/OutputInterpreter.h"
#include "scripts/ScriptCalls.h"
#include "keptstate/JobFileLedger.h"
#include "keptstate/RunningNote.h"
#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

const wchar_t kUnsafeDevPath[] =
    L"Dev的安装目录中含有批处理无法安全处理的字符（& | < > ^），请将Dev源代码移到不含这些字符的目录后再试！";
const wchar_t kValueNotInCodePage[] =
    L"路径中含有当前系统代码页无法表示的字符，且没有可用的短文件名，无法生成批处理文件：";

const wchar_t kDryRunDone[] = L"预览完毕，未作任何更改。";

const wchar_t kPathListSeparator[] =
    L"Dev的安装目录中含有分号（;），IDE的路径列表会把它拆成几项，请将Dev源代码移到不含分号的目录后再试！";

// Why a suite folder cannot go into the scripts and the IDE's lists; empty
// when it can.
std::wstring SuiteFolderRefusal(const std::wstring& path) {
    if (HasUnsafeBatchChars(path)) return kUnsafeDevPath;
    if (path.find(L';') != std::wstring::npos) return kPathListSeparator;
    return {};
}

// The value as a script line needs it (ToScriptValue); none when no form
// of it fits the code page.
std::optional<std::wstring> ScriptForm(const std::wstring& value) {
    std::wstring scriptValue;
    if (!ToScriptValue(value, CP_ACP, scriptValue)) return std::nullopt;
    return scriptValue;
}

// Every value must reach the script's commands as exactly its text: the
// job's placeholders turned into their script form, and the suite folder's
// form returned. None, with the first value that cannot be in `unfit`.
std::optional<std::wstring> ScriptForms(VersionJob& job, std::wstring& unfit) {
    for (auto& [from, value] : job.placeholders) {
        const std::optional<std::wstring> scriptValue = ScriptForm(value);
        if (!scriptValue) {
            unfit = value;
            return std::nullopt;
        }
        value = *scriptValue;
    }
    const std::optional<std::wstring> suite = ScriptForm(job.suite.WithoutBackSlash());
    if (!suite) unfit = job.suite.WithoutBackSlash();
    return suite;
}

// What a version's steps say while its changes are worked out for the
// operation's question: nothing; a question gets the answer that changes
// nothing. The run itself says it all again.
class QuietEvents : public JobEvents {
public:
    void Log(const std::wstring&) override {}
    void Status(const std::wstring&) override {}
    void VersionStarted(int) override {}
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT flags) override {
        return tk::Application::CautiousAnswer(flags);
    }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override {}
};

// The registry changes of a dry run: the list per version and key.
void ShowChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes,
                 const std::vector<std::wstring>& fileChanges) {
    if (changes.Empty()) events.Log(L"Dev的" + version + L"版本：注册表无需修改。");
    LogChanges(events, version, changes);
    for (const std::wstring& line : fileChanges) events.Log(L"Dev的" + version + L"版本" + line + L"。");
}

bool InUse(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// True when the file is gone (or was never there).
bool TryDelete(const std::wstring& file) {
    if (::DeleteFileW(file.c_str())) return true;
    return !InUse(::GetLastError()) && !tk::FileExists(file);
}

// How long a job file still in use is waited for: the registry edit tool
// that an ended script had started finishes its call first (milliseconds,
// longer on a loaded machine). Messages are dispatched meanwhile.
constexpr DWORD kInUseWaitMs = 5000;
// How long the unmapping of w: after a stop is waited for.
constexpr DWORD kUnmapWaitMs = 5000;

}  // namespace

std::wstring StepProgress::Text() const {
    return step.Short() + L" " + std::to_wstring(versionDone) + L"/" + std::to_wstring(versionPlanned);
}

// ---- The run ---------------------------------------------------------------

// One operation under way: its versions, its plan and where each step is.
// Everything of a run lives here, and goes with it.
struct JobEngine::ActiveRun {
    enum class VersionState { Waiting, Pausing, Open, Ended };
    struct Version {
        SelectedIde selected;
        std::unique_ptr<VersionJob> job;
        std::vector<VersionStep> steps;
        std::wstring header;
        bool exclusive = false;  // it has a template step: one such version at a time
        VersionState state = VersionState::Waiting;
        bool inBar = false;  // the shown bar counts its steps
        int errors = 0;
    };
    struct Step {
        const VersionStep* source = nullptr;
        StepRunner::RunId run = 0;
        std::wstring scriptFile;
        std::vector<std::wstring> output;  // its lines for the log, given when it ends
        std::vector<std::wstring> raw;     // every line it wrote, given when it ends
        int errors = 0;
        int marker = 0;  // its own progress, 0 to 100
    };

    ActiveRun(unsigned serial, const Operation& op, const JobRequest& request) : serial(serial), op(op), request(request) {}

    unsigned serial;
    const Operation& op;
    const JobRequest request;  // the versions' jobs refer to it
    std::wstring suite;        // the suite folder in its script form
    std::vector<Version> versions;
    std::vector<Step> steps;
    std::unique_ptr<StepScheduler> scheduler;
    std::map<StepRunner::RunId, size_t> byRun;
    bool stopped = false;
    // A version's pre-check refused: the versions before it run, and the
    // operation then ends as a stop does.
    bool refused = false;
    bool dryRun = false;  // the changes shown, nothing written
    bool progressShown = false;
    int progress = 0;
    int versionsWithErrors = 0;
};

JobEngine::JobEngine(JobEvents& events, std::wstring tempFolder, std::unique_ptr<StepRunner> runner)
    : events_(events), tempFolder_(std::move(tempFolder)), runner_(std::move(runner)) {
    if (!runner_) runner_ = MakeConsoleStepRunner();
    runner_->OnLine = [this](StepRunner::RunId id, const std::wstring& line, LinePart) {
        DispatchToStep(id, [this, line](size_t step) { HandleLine(step, line); });
    };
    runner_->OnEnded = [this](StepRunner::RunId id, DWORD code) {
        if (id == unmapRun_) unmapRun_ = 0;
        DispatchToStep(id, [this, code](size_t step) { StepEnded(step, code, true); });
    };
    runner_->OnNotStarted = [this](StepRunner::RunId id) {
        if (id == unmapRun_) unmapRun_ = 0;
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

const Operation* JobEngine::Running() const { return run_ && !run_->stopped ? &run_->op : nullptr; }

// ---- Job files ---------------------------------------------------------------

// Deletes a job file, waiting while it is in use; one that stays in use is
// tried again at the next clean-up (and, noted in the ledger, at the next
// start).
void JobEngine::DeleteJobFile(const std::wstring& file) {
    if (!TryDelete(file)) tk::Application::PumpUntil([&] { return TryDelete(file); }, kInUseWaitMs);
    if (tk::FileExists(file)) return;
    JobFileLedger::Remove(file);
    std::erase(jobFiles_, file);
}

// Notes a job file before it is written, so that a kill leaves it noted.
void JobEngine::NoteJobFile(const std::wstring& file) {
    JobFileLedger::Add(file);
    if (std::find(jobFiles_.begin(), jobFiles_.end(), file) == jobFiles_.end()) jobFiles_.push_back(file);
}

void JobEngine::ClearJobFiles() {
    // The files of steps that run are theirs until the run ends.
    if (run_ && !run_->stopped) return;
    try {
        std::vector<std::wstring> files = jobFiles_;
        if (!registryTool_.empty() && std::find(files.begin(), files.end(), registryTool_) == files.end())
            files.push_back(registryTool_);
        for (const std::wstring& file : files)
            if (tk::FileExists(file)) DeleteJobFile(file);
            else {
                JobFileLedger::Remove(file);
                std::erase(jobFiles_, file);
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
        tk::WriteFileBytes(file, LoadResourceBytes(L"rc_RegeditEx"));
    } catch (const tk::Exception&) {
        events_.Tell(L"释放RegeditEx.exe文件意外错误！！", L"信息", MB_ICONINFORMATION);
        return false;
    }
    if (!tk::FileExists(file)) {
        events_.Tell(L"安装必须的RegeditEx.exe文件未找到错误！！", L"信息", MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// A template as the program carries it, filled for the version; a
// generated script as it stands.
std::wstring JobEngine::ScriptText(const Operation& op, const VersionStep& step, const VersionJob& job,
                                   const std::wstring& suite) const {
    if (!step.resource) return step.text;
    return FilledTemplate(step.resource, job.ide.version, op.suitePlaceholder, suite, job.placeholders, job.rewrites,
                          op.pathPlaceholders);
}

// ---- The registry changes ------------------------------------------------------

bool JobEngine::WorkOutChanges(const Operation& op, VersionJob& job, const std::wstring& suite) {
    const std::wstring& v = job.ide.version;
    auto picture = std::make_shared<reg::RegistryPicture>();
    std::wstring workingFolder = tempFolder_;
    if (!workingFolder.empty() && workingFolder.back() == L'\\') workingFolder.pop_back();
    std::wstring error;
    auto play = [&](const std::vector<VersionStep>& steps) {
        for (const VersionStep& step : steps) {
            std::vector<reg::RegistryCall> read;
            if (step.resource && !ReadRegistryCalls(ScriptText(op, step, job, suite), workingFolder, read, error))
                return false;
            for (const reg::RegistryCall& call : step.resource ? read : step.calls)
                if (!reg::ApplyCall(*picture, call, error)) return false;
        }
        return true;
    };
    bool known = true;
    if (!job.undoScripts.empty()) {
        known = play(job.undoScripts);
        if (known && job.undoAfterScripts) job.undoAfterScripts(job, *picture);
    }
    std::vector<VersionStep> steps = job.steps;
    if (steps.empty()) steps.push_back({op.resource, {}, {}});
    if (known) known = play(steps);
    if (!known) {
        const std::wstring message = L"无法预先算出Dev的" + v + L"版本的注册表修改（" + error + L"），此版本未作任何更改！";
        job.events.Status(message);
        job.events.Log(message);
        return false;
    }
    if (op.afterScripts) op.afterScripts(job, *picture);
    job.changes = reg::ChangesOf(*picture, DelphiVersion::RegistryBaseKey(v));
    job.expected = std::move(picture);
    return true;
}

std::vector<VersionChanges> JobEngine::PreviewChanges(const Operation& op, const JobRequest& request) {
    std::vector<VersionChanges> out;
    QuietEvents quiet;
    for (size_t pos = 0; pos < request.ides.size(); ++pos) {
        const SelectedIde& selected = request.ides[pos];
        VersionJob job{selected.ide, request.suite, request.options, request.ides.size() - pos, quiet, {}, {}, {}};
        const PreCheck check = op.prepare(job);
        if (check == PreCheck::EndLoop || check == PreCheck::Refuse) break;
        if (check != PreCheck::GoOn) continue;
        std::wstring unfit;
        const std::optional<std::wstring> suite = ScriptForms(job, unfit);
        if (!suite) break;
        if (WorkOutChanges(op, job, *suite)) out.push_back({selected.ide.version, std::move(job.changes)});
    }
    return out;
}

// The keys read back and compared with the picture: each difference an
// error line of the version.
int JobEngine::ReadBackChanges(const Operation& op, const VersionJob& job) {
    const std::wstring restore =
        job.backupFile.empty() ? std::wstring() : L"，可用备份" + job.backupFile + L"恢复这些键";
    int faults = 0;
    for (const std::wstring& fault : reg::ReadBack(*job.expected, DelphiVersion::RegistryBaseKey(job.ide.version))) {
        events_.Log(op.errorPrefix + fault + restore + L"。");
        ++faults;
    }
    return faults;
}

void LogChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes) {
    if (changes.Empty()) return;
    std::vector<std::wstring> lines = {L"Dev的" + version + L"版本将修改注册表中" +
                                       reg::ChangeSummary(changes, DelphiVersion::RegistryBaseKey(version)) + L"："};
    for (std::wstring& line : reg::ChangeLines(changes)) lines.push_back(std::move(line));
    events.LogLines(lines);
}

// ---- Starting --------------------------------------------------------------------

void JobEngine::Run(const Operation& op, const JobRequest& request) {
    Start(op, request);
    tk::Application::PumpUntil([this] { return !run_; });
}

void JobEngine::Start(const Operation& op, const JobRequest& request) {
    if (run_) return;
    notDone_.clear();
    const std::wstring refusal = SuiteFolderRefusal(request.suite.Path());
    if (!refusal.empty()) {
        events_.Status(refusal);
        events_.Log(refusal);
        return;
    }
    // A dry run writes nothing: no question, no job file.
    const bool dryRun = request.options.dryRun && op.changesRegistry;
    if (op.confirmText && !dryRun) {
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

// Every ticked version's pre-check, then the plan of their steps. A refusal
// plans no version after it.
void JobEngine::Plan(ActiveRun& run) {
    const JobRequest& request = run.request;
    const std::optional<std::wstring> suite = ScriptForm(request.suite.WithoutBackSlash());
    for (size_t pos = 0; pos < request.ides.size(); ++pos) {
        const SelectedIde& selected = request.ides[pos];
        const std::wstring& v = selected.ide.version;
        auto job = std::make_unique<VersionJob>(VersionJob{selected.ide, request.suite, request.options,
                                                           request.ides.size() - pos, events_, {}, {}, {}});
        // What a pre-check decided, for the loop: false ends it.
        auto goesOn = [&](PreCheck check) {
            if (check == PreCheck::Skip || check == PreCheck::EndLoop) events_.VersionEnded(v, VersionState::Skipped, 0);
            // Passed over, or never reached after an end: named in the end line.
            if (check == PreCheck::Skip) notDone_.push_back(v);
            if (check == PreCheck::EndLoop)
                for (size_t rest = pos; rest < request.ides.size(); ++rest) notDone_.push_back(request.ides[rest].ide.version);
            if (check == PreCheck::Done) events_.VersionEnded(v, VersionState::Unchanged, 0);
            if (check == PreCheck::Refuse) {
                run.refused = true;
                events_.VersionEnded(v, VersionState::Stopped, 0);
            }
            return check != PreCheck::EndLoop && check != PreCheck::Refuse;
        };
        const PreCheck check = run.op.prepare(*job);
        if (!goesOn(check)) break;
        if (check != PreCheck::GoOn) continue;
        std::wstring unfit;
        const std::optional<std::wstring> suiteForm = ScriptForms(*job, unfit);
        if (!suiteForm) {
            // Refused before anything of it is written; the operation then
            // ends as a stop does.
            const std::wstring message = kValueNotInCodePage + unfit;
            events_.Status(message);
            events_.Log(message);
            goesOn(PreCheck::Refuse);
            break;
        }
        if (run.op.changesRegistry) {
            if (!WorkOutChanges(run.op, *job, *suiteForm)) {
                goesOn(PreCheck::Skip);
                continue;
            }
            events_.ChangesWorkedOut(v, job->changes);
            const PreCheck known = run.op.changesKnown ? run.op.changesKnown(*job) : PreCheck::GoOn;
            if (!goesOn(known)) break;
            if (known != PreCheck::GoOn) continue;
            if (run.dryRun) {
                ShowChanges(events_, v, job->changes, job->fileChanges);
                events_.VersionEnded(v, VersionState::Previewed, 0);
                continue;
            }
            // Where no question showed them, the log does before anything is written.
            if (!run.op.confirmText && events_.ShowsChangesInQuestion()) LogChanges(events_, v, job->changes);
        }
        ActiveRun::Version version;
        version.selected = selected;
        version.steps = job->steps;
        if (version.steps.empty()) version.steps.push_back({run.op.resource, {}, {}});
        version.header = run.op.headerPrefix + v + L"版本,请稍候...";
        version.job = std::move(job);
        run.versions.push_back(std::move(version));
    }
    if (suite) run.suite = *suite;

    std::vector<PlannedStep> planned;
    for (size_t v = 0; v < run.versions.size(); ++v) {
        ActiveRun::Version& version = run.versions[v];
        const size_t base = planned.size();
        for (size_t k = 0; k < version.steps.size(); ++k) {
            const VersionStep& s = version.steps[k];
            PlannedStep p;
            p.id = {version.selected.ide.version, s.platform.empty() && s.resource ? PlatformName : s.platform, s.name};
            p.version = v;
            if (s.inOrder && k > 0) p.needs.push_back(base + k - 1);
            if (!s.inOrder)
                for (size_t need : s.needs) p.needs.push_back(base + need);
            p.exclusive = s.resource != nullptr;
            // A template is a whole version's build: worth starting early.
            p.weight = s.resource ? 50 : s.weight;
            version.exclusive = version.exclusive || p.exclusive;
            planned.push_back(std::move(p));
            run.steps.push_back({&s});
        }
    }
    const unsigned parallel = request.options.jobs ? request.options.jobs : DefaultParallelism();
    run.scheduler = std::make_unique<StepScheduler>(std::move(planned), run.versions.size(), parallel);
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
        if (run_) {
            run_->stopped = true;
            runner_->StopAll();
            EndRun();
        }
        throw;
    }
    dispatching_ = false;
}

void JobEngine::Settle() {
    ActiveRun& run = *run_;
    if (run.stopped) return;
    using State = ActiveRun::VersionState;
    // Versions begin as soon as they may: those with a template one at a
    // time, in their order.
    bool exclusiveActive = false;
    for (const auto& v : run.versions)
        exclusiveActive = exclusiveActive || (v.exclusive && (v.state == State::Pausing || v.state == State::Open));
    for (size_t v = 0; v < run.versions.size(); ++v) {
        if (run.versions[v].state != State::Waiting) continue;
        if (run.versions[v].exclusive) {
            if (exclusiveActive) continue;
            exclusiveActive = true;
        }
        BeginVersion(v);
        if (!run_ || run_->stopped) return;
    }
    while (std::optional<size_t> next = run.scheduler->FindWork()) {
        StartStep(*next);
        if (!run_ || run_->stopped) return;
    }
    if (std::all_of(run.versions.begin(), run.versions.end(), [](const auto& v) { return v.state == State::Ended; }))
        EndRun();
}

void JobEngine::BeginVersion(size_t index) {
    ActiveRun& run = *run_;
    ActiveRun::Version& v = run.versions[index];
    v.state = ActiveRun::VersionState::Pausing;
    if (run.op.beforeScripts && run.op.beforeScripts(*v.job) != PreCheck::GoOn) {
        // It said why; nothing more of the operation runs.
        events_.VersionEnded(v.selected.ide.version, VersionState::Stopped, 0);
        run.stopped = true;
        run.scheduler->Halt();
        runner_->StopAll();
        EndRun();
        return;
    }
    events_.VersionStarted(v.selected.listIndex);
    events_.Status(v.header);
    if (pauseMs_ == 0) {
        OpenVersion(index);
        return;
    }
    const unsigned serial = run.serial;
    runner_->After(pauseMs_, [this, serial, index] {
        Dispatch([this, serial, index] {
            if (run_ && run_->serial == serial && !run_->stopped) OpenVersion(index);
        });
    });
}

void JobEngine::OpenVersion(size_t index) {
    ActiveRun& run = *run_;
    run.versions[index].state = ActiveRun::VersionState::Open;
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
    const VersionStep& source = *step.source;
    const PlannedStep& planned = run.scheduler->Steps()[index];
    run.scheduler->Started(index);
    std::wstring commandLine = source.commandLine;
    if (source.resource || !source.text.empty()) {
        step.scriptFile = tempFolder_ + RandomScriptName(ScriptNameRandom()) + L".bat";
        NoteJobFile(step.scriptFile);
        tk::WriteFileBytes(step.scriptFile,
                           tk::FromWide(ScriptText(run.op, source, *run.versions[planned.version].job, run.suite), CP_ACP));
        // Quoted: a bare path with blanks would let Windows start another program.
        commandLine = L"\"" + step.scriptFile + L"\"";
    }
    events_.StepStarted(planned.id);
    // The scripts find the registry edit tool in their working folder.
    step.run = runner_->Start(commandLine, tempFolder_, source.ownConsole);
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
    // A template that maps w: names the suite's files there, which the user
    // knows by the folder.
    const std::wstring buildDrive =
        step.source->resource && run.op.templateMapsBuildDrive ? run.request.suite.Path() : std::wstring();
    const LineAction action =
        InterpretLine(text, run.op.errorPrefix, run.request.options.stopOnError, step.marker, buildDrive);
    if (action.error) ++step.errors;
    if (!action.logLine.empty()) {
        std::wstring line = action.logLine;
        // A step of the plan says whose line it is; a template's lines stay
        // as they always were.
        const std::wstring& prefix = run.op.errorPrefix;
        if (!step.source->resource && line.rfind(prefix, 0) == 0)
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
    const VersionStep& source = *step.source;
    const PlannedStep& planned = run.scheduler->Steps()[index];
    const std::wstring& prefix = run.op.errorPrefix;
    run.byRun.erase(step.run);
    if (!step.scriptFile.empty() && TryDelete(step.scriptFile)) {
        JobFileLedger::Remove(step.scriptFile);
        std::erase(jobFiles_, step.scriptFile);
    }
    if (!started) {
        step.output.push_back(prefix + planned.id.Label() + L" 无法启动。");
        ++step.errors;
    } else if (source.exitCodeCounts && exitCode != 0 && step.errors == 0) {
        step.output.push_back(prefix + planned.id.Label() + L" 编译器以退出代码" + std::to_wstring(exitCode) + L"结束。");
        ++step.errors;
    }
    // Scripts count their error lines and go on; a compiler that failed
    // builds nothing that others may use.
    const bool failed = !started || (source.exitCodeCounts && step.errors > 0);
    const StepResult result = failed ? StepResult::Failed : StepResult::Built;
    for (const auto& line : step.raw) events_.Output(line);
    for (const auto& line : step.output) events_.Log(line);
    run.versions[planned.version].errors += step.errors;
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
    if (s.VersionFinished(planned.version) && run.versions[planned.version].state == ActiveRun::VersionState::Open)
        FinishVersion(planned.version);
}

// The step after the version's steps and its end line.
void JobEngine::FinishVersion(size_t index) {
    ActiveRun& run = *run_;
    ActiveRun::Version& v = run.versions[index];
    v.state = ActiveRun::VersionState::Ended;
    if (run.progressShown && std::none_of(run.versions.begin(), run.versions.end(), [](const auto& other) {
            return other.state == ActiveRun::VersionState::Open;
        })) {
        run.progressShown = false;
        events_.ProgressEnded();
    }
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
    const std::wstring& version = v.selected.ide.version;
    events_.Log(VersionEndLine(run.op, version, v.errors) +
                (notLoaded ? L"IDE将无法加载" + std::to_wstring(notLoaded) + L"个包！" : L""));
    events_.VersionEnded(version, v.errors ? VersionState::DoneWithErrors : VersionState::Done, v.errors);
}

// ---- Stopping and ending -------------------------------------------------------

void JobEngine::StopByUser() {
    const unsigned serial = runSerial_;
    Dispatch([this, serial] {
        if (run_ && run_->serial == serial && !run_->stopped) Stop(run_->op.userStopMessage);
    });
}

// Every running step ends with all it started, and nothing of them counts.
// `failing`: the step whose error line stops the run; its lines follow the
// stop's.
void JobEngine::Stop(const std::wstring& message, std::optional<size_t> failing) {
    ActiveRun& run = *run_;
    if (run.stopped) return;
    run.stopped = true;
    run.scheduler->Halt();
    runner_->StopAll();
    // A template's compile maps w: and unmaps it at its end: one that was
    // stopped leaves it mapped. Any other w: is the user's.
    bool unmap = false;
    for (size_t i = 0; i < run.steps.size(); ++i) {
        ActiveRun::Step& step = run.steps[i];
        if (!step.run || run.scheduler->Finished(i)) continue;
        unmap = unmap || (step.source->resource && run.op.templateMapsBuildDrive);
        run.scheduler->Ended(i, StepResult::Stopped);
        // A compiler ended halfway may leave a file cut short.
        for (const std::wstring& file : step.source->outputs) ::DeleteFileW(file.c_str());
        events_.StepEnded(run.scheduler->Steps()[i].id, StepResult::Stopped, {});
    }
    run.byRun.clear();
    if (unmap) {
        unmapRun_ = runner_->Start(L"subst w: /d", tempFolder_, true);
        if (unmapRun_) tk::Application::PumpUntil([this] { return unmapRun_ == 0; }, kUnmapWaitMs);
        unmapRun_ = 0;
    }
    events_.Status(message);
    events_.Log(message);
    if (failing) {
        for (const auto& line : run.steps[*failing].raw) events_.Output(line);
        for (const auto& line : run.steps[*failing].output) events_.Log(line);
    }
    for (auto& v : run.versions)
        if (v.state == ActiveRun::VersionState::Pausing || v.state == ActiveRun::VersionState::Open)
            events_.VersionEnded(v.selected.ide.version, VersionState::Stopped, v.errors);
    ClearJobFiles();
    events_.OperationStopped(run.op);
    EndRun();
}

void JobEngine::EndRun() {
    std::unique_ptr<ActiveRun> run = std::move(run_);
    runner_->StopAll();
    if (run->progressShown) events_.ProgressEnded();
    const bool completed = !run->stopped && !run->refused;
    if (completed && run->dryRun)
        events_.Status(kDryRunDone);
    else if (completed)
        events_.Status(CompletionLine(run->op, run->versionsWithErrors, notDone_));
    RunningNote::Remove();
    events_.OperationEnded(run->op, completed);
    if (!run->dryRun) ClearJobFiles();
}
