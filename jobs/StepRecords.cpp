// The engine's use of the build records: a step's key when it is about to
// start, the up-to-date check, its entry when it ends, and the counts.
#include <algorithm>

#include "base/Text.h"
#include "jobs/ActiveRun.h"
#include "scripts/OutputStaging.h"

namespace {

std::wstring Lower(std::wstring s) {
    if (!s.empty()) ::CharLowerBuffW(s.data(), (DWORD)s.size());
    return s;
}

// The record's own files are not outputs of a step whose outputs are a folder.
bool RecordsOwnFile(const std::wstring& name) {
    return Lower(base::FileNameOf(name)).rfind(L"kestrune-build.", 0) == 0;
}

}  // namespace

bool JobEngine::Recorded(size_t index) const {
    return !run_->dryRun && !run_->steps[index].resolved.files.recordRoot.empty();
}

buildrecord::BuildRecord& JobEngine::RecordAt(const std::wstring& root) {
    ActiveRun::Records& r = run_->records;
    const std::wstring key = Lower(root);
    auto it = r.byRoot.find(key);
    if (it != r.byRoot.end()) return *it->second;
    auto record = std::make_unique<buildrecord::BuildRecord>(root);
    r.hashes.Load(record->CacheFile());
    r.cacheSaved[key] = false;
    return *r.byRoot.emplace(key, std::move(record)).first->second;
}

void JobEngine::WorkOutKey(size_t index) {
    ActiveRun::Step& step = run_->steps[index];
    const ResolvedStep& s = step.resolved;
    ContentHashes& hashes = run_->records.hashes;
    using namespace buildrecord;
    Digests inputs;
    if (!s.commandLine.empty()) inputs.emplace_back(std::wstring(kTextInput) + L"command", hashing::DigestOfText(s.commandLine));
    if (!s.script.empty()) inputs.emplace_back(std::wstring(kTextInput) + L"script", hashing::DigestOfText(s.script));
    for (const std::wstring& file : s.files.files) inputs.emplace_back(kFileInput + file, hashes.OfFile(file));
    for (const std::wstring& folder : s.files.folders) inputs.emplace_back(kFolderInput + folder, hashes.OfFolder(folder));
    // What the steps it needs left, as it is now that they have ended.
    for (const std::wstring& file : s.files.needed)
        inputs.emplace_back(kOutputInput + file, hashes.OfChangingFile(PresentOutput(file)));
    step.key = KeyOf(inputs);
    step.inputs = std::move(inputs);
}

bool JobEngine::UpToDateNow(size_t index) {
    if (!Recorded(index)) return false;
    // The record first: it brings the stat cache the key's hashes look in.
    const buildrecord::BuildRecord& record = RecordAt(run_->steps[index].resolved.files.recordRoot);
    WorkOutKey(index);
    const ActiveRun::Step& step = run_->steps[index];
    return buildrecord::UpToDate(record, buildrecord::StepName(step.resolved.platform, step.resolved.name), step.key,
                                 run_->records.hashes);
}

bool JobEngine::NothingToBuild(size_t version) {
    ActiveRun& run = *run_;
    bool any = false;
    for (size_t i = 0; i < run.steps.size(); ++i) {
        if (run.scheduler->Steps()[i].version != version) continue;
        if (!UpToDateNow(i)) return false;
        any = true;
    }
    // Every key was worked out with nothing of the version left to run: so
    // they stay when the steps start, and each one is checked once.
    for (size_t i = 0; i < run.steps.size(); ++i)
        if (run.scheduler->Steps()[i].version == version) run.steps[i].upToDate = true;
    return any;
}

// Ends the step as up to date, without running it; false: it is to run.
bool JobEngine::SkipUpToDate(size_t index) {
    if (run_->steps[index].upToDate) return true;
    if (!UpToDateNow(index)) return false;
    run_->steps[index].upToDate = true;
    return true;
}

void JobEngine::RecordEnd(size_t index, buildrecord::Result result) {
    if (!Recorded(index)) return;
    ActiveRun::Step& step = run_->steps[index];
    const ResolvedStep& s = step.resolved;
    if (step.key.empty()) WorkOutKey(index);
    buildrecord::BuildRecord& record = RecordAt(s.files.recordRoot);
    ContentHashes& hashes = run_->records.hashes;
    buildrecord::Entry entry{buildrecord::StepName(s.platform, s.name), result, step.inputs, step.key, {}};
    if (result == buildrecord::Result::Built) {
        for (const std::wstring& file : s.outputs)
            entry.outputs.emplace_back(record.Relative(file), hashes.OfChangingFile(buildrecord::PresentOutput(file)));
        // A folder's files as the step left them: what it staged (the
        // copies), by their final names, before what was there already.
        std::vector<std::wstring> named;
        for (const std::wstring& folder : s.files.outputFolders)
            for (const std::wstring& from : {StagedFolder(folder), folder})
                for (const auto& [name, hash] : hashes.FilesBelow(from)) {
                    const std::wstring file = folder + L"\\" + name;
                    if (RecordsOwnFile(name) || std::find(named.begin(), named.end(), file) != named.end()) continue;
                    named.push_back(file);
                    entry.outputs.emplace_back(record.Relative(file), hash);
                }
    }
    // Not written: the step counts as not built at the next compile, which
    // builds it again.
    record.Append(entry);
}

std::vector<std::wstring> JobEngine::UpToDateLines(size_t version) const {
    const ActiveRun& run = *run_;
    struct Count {
        StepIdentity id;
        size_t packages = 0, upToDate = 0;
        bool whole = false;  // a template: the version's one step
    };
    std::vector<Count> counts;
    for (size_t i = 0; i < run.steps.size(); ++i) {
        const PlannedStep& p = run.scheduler->Steps()[i];
        const ActiveRun::Step& step = run.steps[i];
        if (p.version != version || step.resolved.files.recordRoot.empty()) continue;
        const bool whole = step.resolved.name.empty();
        if (!whole && !step.resolved.files.package) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const Count& c) { return c.id.platform == p.id.platform; });
        if (it == counts.end()) {
            counts.push_back({{p.id.version, p.id.platform, {}}});
            it = counts.end() - 1;
        }
        it->whole = it->whole || whole;
        ++it->packages;
        if (step.upToDate) ++it->upToDate;
    }
    std::vector<std::wstring> lines;
    for (const Count& c : counts) {
        if (!c.upToDate) continue;
        if (c.whole)
            lines.push_back(c.id.Short() + L"：全部包无需重新编译");
        else
            lines.push_back(c.id.Short() + L"：" + std::to_wstring(c.packages) + L"个包中" + std::to_wstring(c.upToDate) +
                            L"个无需重新编译");
    }
    return lines;
}

void JobEngine::SaveHashes(std::optional<size_t> version) {
    ActiveRun& run = *run_;
    ActiveRun::Records& r = run.records;
    std::vector<std::wstring> roots;
    if (version) {
        for (size_t i = 0; i < run.steps.size(); ++i)
            if (run.scheduler->Steps()[i].version == *version && !run.steps[i].resolved.files.recordRoot.empty())
                roots.push_back(Lower(run.steps[i].resolved.files.recordRoot));
    } else {
        for (const auto& [root, saved] : r.cacheSaved)
            if (!saved) roots.push_back(root);
    }
    for (const std::wstring& root : roots) {
        auto it = r.byRoot.find(root);
        if (it == r.byRoot.end() || r.cacheSaved[root]) continue;
        // The cache only saves time: one not written is read again next time.
        r.hashes.Save(it->second->CacheFile());
        r.cacheSaved[root] = true;
    }
}
