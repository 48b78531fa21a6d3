// The engine's plan: every ticked version's pre-check, its steps resolved,
// its registry changes worked out, then one scheduler over the steps of all.
#include <algorithm>
#include <optional>

#include "environment/DelphiVersion.h"
#include "jobs/ActiveRun.h"
#include "jobs/QuietEvents.h"

namespace {

const wchar_t kValueNotInCodePage[] =
    L"路径中含有当前系统代码页无法表示的字符，且没有可用的短文件名，无法生成批处理文件：";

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

// The version's steps and (an install of an installed version) the
// uninstall's, resolved; false, with `error`, when a template's registry
// calls cannot be read.
bool Resolve(const Operation& op, const VersionJob& job, const std::wstring& suite, const std::wstring& tempFolder,
             std::vector<ResolvedStep>& steps, std::vector<ResolvedStep>& undo, std::wstring& error) {
    std::wstring workingFolder = tempFolder;
    if (!workingFolder.empty() && workingFolder.back() == L'\\') workingFolder.pop_back();
    if (!job.undoScripts.empty() && !ResolveSteps(op, job, job.undoScripts, suite, true, workingFolder, undo, error))
        return false;
    return ResolveSteps(op, job, job.steps, suite, op.changesRegistry, workingFolder, steps, error);
}


// The registry changes of a dry run: the list per version and key.
void ShowChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes,
                 const std::vector<std::wstring>& fileChanges) {
    if (changes.Empty()) events.Log(L"Dev的" + version + L"版本：注册表无需修改。");
    LogChanges(events, version, changes);
    for (const std::wstring& line : fileChanges) events.Log(L"Dev的" + version + L"版本" + line + L"。");
}

// What a compile would build, per platform: its packages, or the template.
void ShowBuild(JobEvents& events, const std::wstring& version, const std::vector<ResolvedStep>& steps) {
    std::vector<std::pair<std::wstring, size_t>> packages;
    bool script = false;
    for (const ResolvedStep& s : steps) {
        if (s.name.empty()) script = true;
        if (s.commandLine.empty()) continue;
        auto it = std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return p.first == s.platform; });
        if (it == packages.end()) packages.push_back({s.platform, 1});
        else ++it->second;
    }
    std::wstring what = script ? L"用编译脚本编译全部控件包（Win32）" : L"";
    for (const auto& [platform, count] : packages)
        what += std::wstring(what.empty() ? L"" : L"，") + L"编译" + platform + L"的" + std::to_wstring(count) + L"个控件包";
    events.Log(L"Dev的" + version + L"版本将" + what + L"。");
}

// What the version at `pos` is planned from: copies, so that its plan
// refers to nothing of the request.
VersionInputs InputsOf(const JobRequest& request, size_t pos) {
    const SelectedIde& selected = request.ides[pos];
    return {selected.ide, request.suite, WithParts(request.options, selected.kept), request.ides.size() - pos,
            selected.kept};
}

}  // namespace

std::vector<VersionChanges> JobEngine::PreviewChanges(const Operation& op, const JobRequest& request) {
    std::vector<VersionChanges> out;
    QuietEvents quiet;
    for (size_t pos = 0; pos < request.ides.size(); ++pos) {
        const SelectedIde& selected = request.ides[pos];
        PreparedVersion prepared = op.prepare(InputsOf(request, pos), quiet);
        const PreCheck check = prepared.check;
        VersionJob& job = prepared.plan;
        if (check == PreCheck::EndLoop || check == PreCheck::Refuse) break;
        if (check != PreCheck::GoOn) continue;
        std::wstring unfit;
        const std::optional<std::wstring> suite = ScriptForms(job, unfit);
        if (!suite) break;
        std::vector<ResolvedStep> steps, undo;
        std::wstring error;
        Resolve(op, job, *suite, tempFolder_, steps, undo, error);
        if (WorkOutChanges(op, job, steps, undo, error)) out.push_back({selected.ide.version, std::move(job.changes)});
    }
    return out;
}

// The question of an operation that asks once its versions' pre-checks
// have spoken (install, in a front end that shows the changes): the
// versions that will run and what each changes, before anything is written.
// False (said) when the answer is no: nothing of them runs.
bool JobEngine::AskBeforeWriting(ActiveRun& run) {
    if (!run.op.confirmText || !run.op.confirmWithChangesOnly || run.dryRun || !events_.ShowsChangesInQuestion())
        return true;
    std::vector<VersionChanges> changes;
    for (const auto& v : run.versions)
        if (!v.job->changes.Empty()) changes.push_back({v.selected.ide.version, v.job->changes});
    if (changes.empty()) return true;
    // The user asked for this run a moment ago: OK is the default here (the
    // uninstall's question keeps Cancel).
    if (events_.AskWithChanges(run.op.confirmText, run.op.confirmCaption, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON1,
                               changes) == IDOK)
        return true;
    const std::wstring message = run.op.idleCaption + L"已取消，未作任何更改。";
    events_.Status(message);
    events_.Log(message);
    for (const auto& v : run.versions) events_.VersionEnded(v.selected.ide.version, VersionState::Stopped, 0);
    run.refused = true;
    return false;
}

// A refusal plans no version after it.
void JobEngine::Plan(ActiveRun& run) {
    const JobRequest& request = run.request;
    std::vector<PlannedStep> planned;
    for (size_t pos = 0; pos < request.ides.size(); ++pos) {
        const SelectedIde& selected = request.ides[pos];
        const std::wstring& v = selected.ide.version;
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
        PreparedVersion prepared = run.op.prepare(InputsOf(request, pos), events_);
        const PreCheck check = prepared.check;
        // The engine keeps what prepare returned.
        auto job = std::make_unique<VersionJob>(std::move(prepared.plan));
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
        // A part passed over leaves the version not done as asked: named in the end line.
        for (const std::wstring& part : job->partsPassedOver) notDone_.push_back(v + L"的" + part);
        std::vector<ResolvedStep> steps, undo;
        std::wstring error;
        // Only a registry script's calls are read, and only they can fail to be.
        Resolve(run.op, *job, *suiteForm, tempFolder_, steps, undo, error);
        // A compile's preview (an update's middle part): what it would build.
        if (run.dryRun && !run.op.changesRegistry) {
            ShowBuild(events_, v, steps);
            events_.VersionEnded(v, VersionState::Previewed, 0);
            continue;
        }
        if (run.op.changesRegistry) {
            if (!WorkOutChanges(run.op, *job, steps, undo, error)) {
                goesOn(PreCheck::Skip);
                continue;
            }
            events_.ChangesWorkedOut(v, job->changes);
            events_.FilesWorkedOut(v, job->files);
            const PreCheck known = run.op.changesKnown ? run.op.changesKnown(*job) : PreCheck::GoOn;
            if (!goesOn(known)) break;
            if (known != PreCheck::GoOn) continue;
            // The decision changed what runs (copies put back alone).
            if (job->stepsChanged) {
                steps.clear();
                undo.clear();
                Resolve(run.op, *job, *suiteForm, tempFolder_, steps, undo, error);
            }
            if (run.dryRun) {
                ShowChanges(events_, v, job->changes, job->fileChanges);
                events_.VersionEnded(v, VersionState::Previewed, 0);
                continue;
            }
            // Where no question showed them, the log does before anything is written.
            if ((!run.op.confirmText || run.op.confirmWithChangesOnly) && events_.ShowsChangesInQuestion())
                LogChanges(events_, v, job->changes);
        }

        const size_t index = run.versions.size();
        const size_t base = planned.size();
        for (size_t k = 0; k < steps.size(); ++k) {
            ResolvedStep& s = steps[k];
            PlannedStep p;
            p.id = {v, s.platform, s.name};
            p.version = index;
            if (s.inOrder && k > 0) p.needs.push_back(base + k - 1);
            if (!s.inOrder)
                for (size_t need : s.needs) p.needs.push_back(base + need);
            p.pool = s.pool;
            p.weight = s.weight;
            planned.push_back(std::move(p));
            run.steps.push_back({std::move(s)});
        }
        ActiveRun::Version version;
        version.selected = selected;
        version.header = run.op.headerPrefix + v + L"版本,请稍候...";
        version.job = std::move(job);
        run.versions.push_back(std::move(version));
    }
    if (!AskBeforeWriting(run)) {
        run.versions.clear();
        run.steps.clear();
        planned.clear();
    }
    const unsigned parallel = request.options.jobs ? request.options.jobs : DefaultParallelism();
    // One template at a time, as ever: a compile's maps w:.
    run.scheduler = std::make_unique<StepScheduler>(std::move(planned), run.versions.size(), parallel,
                                                    std::vector<size_t>{1});
}
