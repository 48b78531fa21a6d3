#include "jobs/JobEngine.h"

#include <algorithm>
#include <optional>

#include "environment/DelphiVersion.h"
#include "jobs/OutputInterpreter.h"
#include "scripts/ScriptCalls.h"
#include "keptstate/JobFileLedger.h"
#include "platform/Processes.h"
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
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT flags) override {
        return tk::Application::CautiousAnswer(flags);
    }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override {}
};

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

}  // namespace

JobEngine::JobEngine(JobEvents& events, std::wstring tempFolder) : events_(events), tempFolder_(std::move(tempFolder)) {
    console_.InputToOutput = true;
    console_.MaxTimeAfterBeginning = 0;
    console_.MaxTimeAfterLastOutput = 0;
    console_.OnNewLine = [this](TDosCommand*, const std::wstring& line, TOutputType) { HandleLine(line); };
    // Job files that a killed run of ours left behind.
    JobFileLedger::Sweep(tempFolder_);
}

// Deletes a job file, waiting while it is in use; one that stays in use is
// tried again at the next clean-up (and, noted in the ledger, at the next
// start).
void JobEngine::DeleteJobFile(const std::wstring& file) {
    if (!TryDelete(file)) tk::Application::PumpUntil([&] { return TryDelete(file); }, kInUseWaitMs);
    if (tk::FileExists(file)) {
        if (std::find(undeleted_.begin(), undeleted_.end(), file) == undeleted_.end()) undeleted_.push_back(file);
        return;
    }
    JobFileLedger::Remove(file);
    std::erase(undeleted_, file);
}

// Notes a job file before it is written, so that a kill leaves it noted.
void JobEngine::NoteJobFile(const std::wstring& file) {
    JobFileLedger::Add(file);
    std::erase(undeleted_, file);
}

void JobEngine::ClearJobFiles() {
    try {
        // Compilers first: a script's compiler holds no job file, but ends sooner.
        Processes::KillProcess(DccExeName);
        std::vector<std::wstring> files = undeleted_;
        for (const std::wstring* file : {&scriptFiles_[0], &scriptFiles_[1], &scriptFiles_[2], &registryTool_})
            if (!file->empty() && std::find(files.begin(), files.end(), *file) == files.end()) files.push_back(*file);
        for (const std::wstring& file : files)
            if (tk::FileExists(file)) DeleteJobFile(file);
            else JobFileLedger::Remove(file);
        Processes::KillProcess(DccExeName);
    } catch (...) {
        // Clean-up runs on every way out, an error report among them: it
        // must not raise an error of its own.
    }
}

void JobEngine::Stop(const std::wstring& message) {
    ActiveRun* run = active_;
    if (run && run->stopped) return;  // its stop is under way (it may wait for a job file)
    if (run) run->stopped = true;
    console_.Stop();
    // A stopped compile leaves drive w: mapped.
    console_.CommandLine = L"subst w: /d";
    console_.Execute();
    Processes::KillProcess(DccExeName);
    events_.Status(message);
    events_.Log(message);
    ClearJobFiles();
    if (run) {
        active_ = nullptr;
        events_.OperationStopped(*run->operation);
    }
}

void JobEngine::StopByUser() {
    if (!active_) return;
    // The script ends first: its job files are deleted once nothing of it uses them.
    Stop(active_->operation->userStopMessage);
}

void JobEngine::HandleLine(const std::wstring& text) {
    if (!lineOperation_) return;
    events_.Output(text);
    const LineAction action =
        InterpretLine(text, lineOperation_->errorPrefix, lineOptions_.stopOnError, progress_, lineBuildDrive_);
    if (action.error) ++versionErrors_;
    if (action.stop) Stop(lineOperation_->errorStopMessage);
    if (!action.logLine.empty()) events_.Log(action.logLine);
    if (action.progress >= 0) {
        progress_ = action.progress;
        events_.ProgressMoved(progress_);
    }
}

// Writes the registry edit tool beside the scripts; false ends the click.
bool JobEngine::WriteRegistryTool() {
    const std::wstring file = tempFolder_ + L"RegeditEx.exe";
    NoteJobFile(file);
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
std::wstring JobEngine::ScriptText(const Operation& op, const VersionScript& script, const VersionJob& job,
                                   const std::wstring& suite) const {
    if (!script.resource) return script.text;
    std::wstring text;
    for (const auto& line : tk::SplitLines(tk::ToWide(LoadResourceBytes(script.resource), CP_ACP)))
        text += line + L"\r\n";
    return FillScript(text, job.ide.version, op.suitePlaceholder, suite, job.placeholders, job.rewrites,
                      op.pathPlaceholders);
}

JobOutcome JobEngine::RunScripts(ActiveRun& run, const SelectedIde& selected, const VersionJob& job,
                                 const std::wstring& suite) {
    const Operation& op = *run.operation;
    const std::wstring& version = selected.ide.version;
    const std::wstring header = op.headerPrefix + version + L"版本,请稍候...";

    events_.VersionStarted(selected.listIndex);
    events_.Status(header);
    tk::Application::Delay(2000);

    std::vector<VersionScript> scripts = job.scripts;
    if (scripts.empty()) scripts.push_back({op.resource, {}});
    for (const VersionScript& script : scripts) {
        std::wstring& slot = scriptFiles_[static_cast<int>(op.kind)];
        slot = tempFolder_ + RandomScriptName(ScriptNameRandom()) + L".bat";
        const std::wstring scriptPath = slot;
        tk::ScopeExit cleanUp([&] {
            DeleteJobFile(scriptPath);
            if (progress_ >= 0) {
                progress_ = -1;
                events_.ProgressEnded();
            }
        });
        NoteJobFile(scriptPath);
        tk::WriteFileBytes(scriptPath, tk::FromWide(ScriptText(op, script, job, suite), CP_ACP));
        if (&script == &scripts.front()) events_.Log(header);

        // The scripts find the registry edit tool in their working folder.
        console_.WorkingDirectory = tempFolder_;
        // Quoted: a bare path with blanks would let Windows start another program.
        const std::wstring commandLine = L"\"" + scriptPath + L"\"";
        progress_ = 0;
        events_.ProgressStarted();

        if (run.stopped) return JobOutcome::StoppedBeforeRun;
        // Its lines name the suite's files on w:, which the user knows by the folder.
        lineBuildDrive_ = script.resource && op.templateMapsBuildDrive ? job.suite.Path() : std::wstring();
        console_.CommandLine = commandLine;
        console_.Execute2();
        console_.Stop();
        if (run.stopped) return JobOutcome::StoppedDuringRun;
    }
    return JobOutcome::Done;
}

bool JobEngine::WorkOutChanges(const Operation& op, VersionJob& job, const std::wstring& suite) {
    const std::wstring& v = job.ide.version;
    auto picture = std::make_shared<reg::RegistryPicture>();
    std::wstring workingFolder = tempFolder_;
    if (!workingFolder.empty() && workingFolder.back() == L'\\') workingFolder.pop_back();
    std::wstring error;
    auto play = [&](const std::vector<VersionScript>& scripts) {
        for (const VersionScript& script : scripts) {
            std::vector<reg::RegistryCall> read;
            if (script.resource && !ReadRegistryCalls(ScriptText(op, script, job, suite), workingFolder, read, error))
                return false;
            for (const reg::RegistryCall& call : script.resource ? read : script.calls)
                if (!reg::ApplyCall(*picture, call, error)) return false;
        }
        return true;
    };
    bool known = true;
    if (!job.undoScripts.empty()) {
        known = play(job.undoScripts);
        if (known && job.undoAfterScripts) job.undoAfterScripts(job, *picture);
    }
    std::vector<VersionScript> scripts = job.scripts;
    if (scripts.empty()) scripts.push_back({op.resource, {}, {}});
    if (known) known = play(scripts);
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

void JobEngine::ReadBackChanges(const VersionJob& job) {
    const Operation& op = *lineOperation_;
    const std::wstring restore =
        job.backupFile.empty() ? std::wstring() : L"，可用备份" + job.backupFile + L"恢复这些键";
    for (const std::wstring& fault : reg::ReadBack(*job.expected, DelphiVersion::RegistryBaseKey(job.ide.version))) {
        events_.Log(op.errorPrefix + fault + restore + L"。");
        ++versionErrors_;
    }
}

// The registry changes of a dry run: the list per version and key.
static void ShowChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes,
                        const std::vector<std::wstring>& fileChanges) {
    if (changes.Empty()) {
        events.Log(L"Dev的" + version + L"版本：注册表无需修改。");
    } else {
        events.Log(L"Dev的" + version + L"版本将修改注册表中" +
                   reg::ChangeSummary(changes, DelphiVersion::RegistryBaseKey(version)) + L"：");
        for (const std::wstring& line : reg::ChangeLines(changes)) events.Log(line);
    }
    for (const std::wstring& line : fileChanges) events.Log(L"Dev的" + version + L"版本" + line + L"。");
}

// The version's last step before its scripts, the scripts, the step after
// them and its end line. False when the operation goes no further.
bool JobEngine::RunVersion(ActiveRun& run, const SelectedIde& selected, VersionJob& job, const std::wstring& suite) {
    const Operation& op = *run.operation;
    const std::wstring& v = selected.ide.version;
    versionErrors_ = 0;
    if (op.beforeScripts && op.beforeScripts(job) != PreCheck::GoOn) {
        run.stopped = true;
        events_.VersionEnded(v, VersionState::Stopped, 0);
        return false;
    }
    if (RunScripts(run, selected, job, suite) != JobOutcome::Done) {
        events_.VersionEnded(v, VersionState::Stopped, versionErrors_);
        return false;
    }
    if (op.afterScripts && !op.afterScripts(job, reg::LiveRegistry())) ++versionErrors_;
    if (job.expected) ReadBackChanges(job);
    if (versionErrors_) ++run.versionsWithErrors;
    events_.Log(VersionEndLine(op, v, versionErrors_));
    events_.VersionEnded(v, versionErrors_ ? VersionState::DoneWithErrors : VersionState::Done, versionErrors_);
    return true;
}

void JobEngine::Run(const Operation& op, const JobRequest& request) {
    if (active_) return;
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

    ActiveRun run{&op};
    active_ = &run;
    lineOperation_ = &op;
    lineOptions_ = request.options;
    events_.OperationStarted(op);

    auto finish = [&] {
        console_.Stop();
        if (active_ == &run) active_ = nullptr;
        if (!run.stopped && dryRun)
            events_.Status(kDryRunDone);
        else if (!run.stopped)
            events_.Status(CompletionLine(op, run.versionsWithErrors, notDone_));
        events_.OperationEnded(op, !run.stopped);
        if (!dryRun) ClearJobFiles();
    };

    try {
        for (size_t pos = 0; pos < request.ides.size(); ++pos) {
            const SelectedIde& selected = request.ides[pos];
            VersionJob job{selected.ide, request.suite, request.options, request.ides.size() - pos, events_, {}, {}, {}};
            const std::wstring& v = selected.ide.version;
            // What a step before the scripts decided, for the loop: false ends it.
            auto goesOn = [&](PreCheck check) {
                if (check == PreCheck::Skip || check == PreCheck::EndLoop)
                    events_.VersionEnded(v, VersionState::Skipped, 0);
                // Passed over, or never reached after an end: named in the end line.
                if (check == PreCheck::Skip) notDone_.push_back(v);
                if (check == PreCheck::EndLoop)
                    for (size_t rest = pos; rest < request.ides.size(); ++rest) notDone_.push_back(request.ides[rest].ide.version);
                if (check == PreCheck::Done) events_.VersionEnded(v, VersionState::Unchanged, 0);
                if (check == PreCheck::Refuse) {
                    run.stopped = true;
                    events_.VersionEnded(v, VersionState::Stopped, 0);
                }
                return check != PreCheck::EndLoop && check != PreCheck::Refuse;
            };
            const PreCheck check = op.prepare(job);
            if (!goesOn(check)) break;
            if (check != PreCheck::GoOn) continue;
            std::wstring unfit;
            const std::optional<std::wstring> suite = ScriptForms(job, unfit);
            if (!suite) {
                // Refused before anything is written; the operation then
                // ends as a stop does.
                const std::wstring message = kValueNotInCodePage + unfit;
                events_.Status(message);
                events_.Log(message);
                goesOn(PreCheck::Refuse);
                break;
            }
            if (op.changesRegistry) {
                if (!WorkOutChanges(op, job, *suite)) {
                    goesOn(PreCheck::Skip);
                    continue;
                }
                events_.ChangesWorkedOut(v, job.changes);
                const PreCheck known = op.changesKnown ? op.changesKnown(job) : PreCheck::GoOn;
                if (!goesOn(known)) break;
                if (known != PreCheck::GoOn) continue;
                if (dryRun) {
                    ShowChanges(events_, v, job.changes, job.fileChanges);
                    events_.VersionEnded(v, VersionState::Previewed, 0);
                    continue;
                }
            }
            if (!RunVersion(run, selected, job, *suite)) break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
