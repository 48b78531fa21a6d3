// The engine's registry changes: worked out on a picture of the version's
// keys before anything is written, listed, and read back afterwards.
#include "environment/DelphiVersion.h"
#include "jobs/ActiveRun.h"

// Plays the calls on a picture laid over the registry, in the order of the run: the undo first,
// then the steps, which so meet the state the undo leaves. An `error` that comes in filled counts
// as a failure before anything is played. After false, job.changes and job.expected are as they
// were.
bool JobEngine::WorkOutChanges(const Operation& op, VersionJob& job, const std::vector<ResolvedStep>& steps,
                               const std::vector<ResolvedStep>& undo, std::wstring error) {
    const std::wstring& v = job.ide.version;
    auto picture = std::make_shared<reg::RegistryPicture>(&registry_);
    auto play = [&](const std::vector<ResolvedStep>& played) {
        for (const ResolvedStep& step : played)
            for (const reg::RegistryCall& call : step.calls)
                if (!reg::ApplyCall(*picture, call, error)) return false;
        return true;
    };
    bool known = error.empty();
    if (known && !undo.empty()) {
        known = play(undo);
        if (known && job.undoAfterScripts) job.undoAfterScripts(job, *picture);
    }
    if (known) known = play(steps);
    if (!known) {
        const std::wstring message = L"无法预先算出Dev的" + v + L"版本的注册表修改（" + error + L"），此版本未作任何更改！";
        job.events.Status(message);
        job.events.Log(message);
        return false;
    }
    if (op.afterScripts) op.afterScripts(job, *picture);
    // The changes are read before the picture is moved into the job, where ReadBackChanges later
    // finds it as the state to expect.
    job.changes = reg::ChangesOf(*picture, DelphiVersion::RegistryBaseKey(v));
    job.expected = std::move(picture);
    return true;
}

// The keys read back and compared with the picture: each difference an
// error line of the version.
int JobEngine::ReadBackChanges(const Operation& op, const VersionJob& job) {
    const std::wstring restore =
        job.backupFile.empty() ? std::wstring() : L"，可用备份" + job.backupFile + L"恢复这些键";
    int faults = 0;
    // Needs job.expected, so WorkOutChanges must have returned true for this job. The count
    // returned is the number of differences logged; zero means the registry holds what was worked
    // out.
    for (const std::wstring& fault : reg::ReadBack(*job.expected, DelphiVersion::RegistryBaseKey(job.ide.version))) {
        events_.Log(op.errorPrefix + fault + restore + L"。");
        ++faults;
    }
    return faults;
}

std::vector<std::wstring> ChangesLines(const std::wstring& version, const reg::ChangeList& changes) {
    // Without changes there is not even a heading.
    if (changes.Empty()) return {};
    std::vector<std::wstring> lines = {L"Dev的" + version + L"版本将修改注册表中" +
                                       reg::ChangeSummary(changes, DelphiVersion::RegistryBaseKey(version)) + L"："};
    for (std::wstring& line : reg::ChangeLines(changes)) lines.push_back(std::move(line));
    return lines;
}

void LogChanges(JobEvents& events, const std::wstring& version, const reg::ChangeList& changes) {
    if (!changes.Empty()) events.LogLines(ChangesLines(version, changes));
}
