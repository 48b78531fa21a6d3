#pragma once
// The engine's own: one operation under way, shared by the engine's parts
// (plan, run, job files, registry changes). Not for other folders.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/ContentHash.h"
#include "jobs/BuildRecord.h"
#include "jobs/JobEngine.h"
#include "jobs/ResolvedStep.h"

// Its versions, its plan and where each step is. Everything of a run lives
// here, and goes with it; where each version and step stands is the
// scheduler's.
struct JobEngine::ActiveRun {
    struct Version {
        SelectedIde selected;
        std::unique_ptr<VersionJob> job;
        std::wstring header;
        bool inBar = false;  // the shown bar counts its steps
        int errors = 0;
    };
    struct Step {
        ResolvedStep resolved;
        StepRunner::RunId run = 0;
        std::wstring scriptFile;
        std::vector<std::wstring> output;  // its lines for the log, given when it ends
        std::vector<std::wstring> raw;     // every line it wrote, given when it ends
        int errors = 0;
        int marker = 0;  // its own progress, 0 to 100
        // Its inputs and key, worked out when it is about to start (a
        // recorded step's); not run: its record said it is up to date.
        buildrecord::Digests inputs;
        std::wstring key;
        bool upToDate = false;
    };
    // The build records of the run's output trees, by root (letter case
    // aside), and the content hashes all of them share.
    struct Records {
        std::map<std::wstring, std::unique_ptr<buildrecord::BuildRecord>> byRoot;
        std::map<std::wstring, bool> cacheSaved;
        ContentHashes hashes;
    };
    // A stop under way: it ends when its last step (a template's unmapping
    // of w:) has.
    struct Closing {
        std::wstring message;
        std::optional<size_t> failing;
        StepRunner::RunId last = 0;
    };

    ActiveRun(unsigned serial, const Operation& op, const JobRequest& request)
        : serial(serial), op(op), request(request), scheduler(std::make_unique<StepScheduler>(std::vector<PlannedStep>{}, 0, 1)) {}

    // No step starts any more: a stop, a refusal before a version's steps.
    bool Stopped() const { return scheduler->Halted(); }

    unsigned serial;
    const Operation& op;
    const JobRequest request;  // as given; the versions' jobs hold copies of what they need
    std::vector<Version> versions;
    std::vector<Step> steps;
    std::unique_ptr<StepScheduler> scheduler;
    std::map<StepRunner::RunId, size_t> byRun;
    std::optional<Closing> closing;
    Records records;
    // A version's pre-check refused: the versions before it run, and the
    // operation then ends as a stop does.
    bool refused = false;
    bool dryRun = false;  // the changes shown, nothing written
    bool progressShown = false;
    int progress = 0;
    int versionsWithErrors = 0;
};
