// A build that remembers: a generated current release of three versions
// (28 component folders, some 250 packages each) compiled once by the
// engine with fake IDEs whose compiler takes a fixed time per package (500
// ms, or the first argument), then compiled again: with nothing changed,
// with every source file touched (same bytes), with one unit of a leaf's
// folder changed, with a leaf's package file changed, and with the root's
// unit changed below its interface (its .dcp stays: early cutoff) and in
// it. Each line prints the compilers that ran (from the fake compilers'
// traces), what the plan expects, and the wall time from the start of the
// run to its end, measured here as bench/release measures its reading: the
// no-op compile against the full build and against a bare listing of the
// suite tree in the same process.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "bench/BenchCommon.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "files/Folders.h"
#include "fixtures/lib/Fixtures.h"
#include "jobs/JobEngine.h"
#include "jobs/ReleaseScripts.h"
#include "sourcetree/BuildOrder.h"
#include "sourcetree/PackageFiles.h"

namespace {

using bench::ListTree;
using bench::Median;
using bench::Seconds;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Counts what failed and keeps the lines that say what was up to date.
struct BenchEvents : JobEvents {
    int errorLines = 0, built = 0, failed = 0;
    std::wstring firstError;
    std::vector<std::wstring> upToDate;
    // When the first version began (the plan made) and the run ended.
    Clock::time_point firstVersion{}, ended{};

    void Log(const std::wstring& line) override {
        if (line.find(L"无需重新编译") != std::wstring::npos) upToDate.push_back(line);
        if (line.rfind(L"【编译错误】", 0) != 0) return;
        if (!errorLines++) firstError = line;
    }
    void Status(const std::wstring&) override {}
    void VersionStarted(const std::wstring&) override {
        if (firstVersion == Clock::time_point{}) firstVersion = Clock::now();
    }
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult result, const std::vector<std::wstring>&) override {
        if (result == StepResult::Built) ++built;
        else if (result == StepResult::Failed || result == StepResult::NotBuilt) ++failed;
    }
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring& text, const std::wstring&, UINT) override {
        std::printf("notice: %s\n", base::FromWide(text, CP_UTF8).c_str());
    }
    int Ask(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override { ended = Clock::now(); }
};

// Every file below `dir` whose name ends in one of `endings` (lower case).
void FilesBelow(const std::wstring& dir, const std::vector<std::wstring>& endings, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW fd;
    base::UniqueFind find(::FindFirstFileW((dir + L"*").c_str(), &fd));
    if (!find) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (fx::Lower(name) != L"library") FilesBelow(dir + name + L"\\", endings, out);
            continue;
        }
        const std::wstring lower = fx::Lower(name);
        for (const auto& e : endings)
            if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
                out.push_back(dir + name);
    } while (::FindNextFileW(find.get(), &fd));
}

// The same bytes with a new write time.
void Touch(const std::wstring& path) {
    base::UniqueFile f(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    if (f) ::SetFileTime(f.get(), nullptr, nullptr, &now);
}

void Append(const std::wstring& path, const std::string& text) {
    std::string bytes;
    base::ReadFileBytes(path, bytes);
    base::WriteFileBytes(path, bytes + text);
}

// The text after the first `after` in the file.
void InsertAfter(const std::wstring& path, const std::string& after, const std::string& text) {
    std::string bytes;
    base::ReadFileBytes(path, bytes);
    const size_t at = bytes.find(after);
    if (at != std::string::npos) bytes.insert(at + after.size(), text);
    base::WriteFileBytes(path, bytes);
}

struct Setup {
    std::wstring suite;
    std::vector<std::wstring> versions;
    std::map<std::wstring, fx::FakeIde> ides;
    unsigned jobs = 0;
};

// The compilers all fake IDEs have started so far.
size_t CompilersStarted(const Setup& s) {
    size_t n = 0;
    for (const auto& [v, ide] : s.ides) n += fx::ReadCompilerTrace(ide).size();
    return n;
}

struct Result {
    double seconds = 0, planning = 0, steps = 0;  // until the first version began; from then to the end
    size_t compilers = 0;
    BenchEvents events;
};

Result Compile(const Setup& s, bool deleteOutput) {
    Result r;
    JobEngine engine(r.events, Folders::TempFolder());  // the two-second pause as a user has it
    JobRequest request{SuiteFolder(s.suite), {}, {.deleteBeforeCompile = deleteOutput, .jobs = s.jobs}};
    for (const auto& v : s.versions) request.ides.push_back({{v, s.ides.at(v).binDir}});
    const size_t before = CompilersStarted(s);
    const auto start = Clock::now();
    engine.Run(OperationFor(OperationKind::Compile), request);
    r.seconds = Since(start);
    r.planning = std::chrono::duration<double>(r.events.firstVersion - start).count();
    r.steps = std::chrono::duration<double>(r.events.ended - r.events.firstVersion).count();
    r.compilers = CompilersStarted(s) - before;
    return r;
}

// The packages of a version that read `folder`'s sources, and with `below`
// every package that requires one of them, directly or not.
std::set<size_t> Reading(const SuiteRelease& release, const BuildPlan& plan, const std::wstring& folder, bool below) {
    std::set<size_t> hit;
    for (size_t i = 0; i < release.packages.size(); ++i)
        if (fx::Lower(release.packages[i].folder) == fx::Lower(folder)) hit.insert(i);
    if (!below) return hit;
    for (size_t i : plan.order)
        for (size_t need : plan.needs[i])
            if (hit.count(need)) hit.insert(i);
    return hit;
}

}  // namespace

int main(int argc, char** argv) {
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 500;
    Setup s;
    s.versions = {L"d10.4", L"d11", L"d12"};
    fx::SuiteOptions options;
    options.suffixes = {};
    for (const auto& v : s.versions) options.currentSuffixes.push_back(fx::Version(v).suffix);
    s.suite = fx::MakeSuiteTree(fx::NewTempFolder(L"bench") + L"Dev Suite", options);
    for (const auto& v : s.versions) {
        s.ides[v] = fx::RegisterFakeIde(v);
        fx::SetCompilerControls(s.ides[v].binDir, {delayMs, false});
    }
    s.jobs = DefaultParallelism();

    // What each change should rebuild, by the requires graph.
    const std::wstring leafFolder = L"ExpressWizard Control", leafUnit = L"dxWizardControl.pas",
                       leafPackage = L"dcldxWizardControl", rootFolder = L"ExpressCore Library", rootUnit = L"dxCore.pas";
    size_t packages = 0, leafReaders = 0, rootAndBelow = 0;
    for (const auto& v : s.versions) {
        const SuiteRelease release = ReadSuiteRelease(s.suite, fx::Version(v).suffix, ReleaseSymbols(v));
        const BuildPlan plan = PlanBuild(release);
        packages += release.packages.size();
        leafReaders += Reading(release, plan, leafFolder, false).size();
        rootAndBelow += Reading(release, plan, rootFolder, true).size();
    }
    std::printf("%zu packages in %zu versions, %d ms per package, %u compilers at once\n", packages,
                s.versions.size(), delayMs, s.jobs);

    int failures = 0;
    auto line = [&](const char* what, const Result& r, const std::string& expected) {
        failures += r.events.errorLines + r.events.failed;
        std::printf("  %-52s %4zu compilers (%s) %7.2f s%s\n", what, r.compilers, expected.c_str(), r.seconds,
                    r.events.errorLines ? "  (errors!)" : "");
        if (r.events.errorLines) std::printf("    first: %s\n", base::FromWide(r.events.firstError, CP_UTF8).c_str());
        for (const auto& l : r.events.upToDate) std::printf("    %s\n", base::FromWide(l, CP_UTF8).c_str());
        std::fflush(stdout);
    };
    auto expect = [](size_t n) { return "expected " + std::to_string(n); };

    const Result full = Compile(s, true);
    line("full build (old output deleted first)", full, expect(packages));

    // A user's next compile comes later than the stat cache's few seconds in
    // which a file just written is read again rather than trusted.
    ::Sleep(4000);
    // The no-op, against a listing of the tree it checks (sources and output).
    std::vector<double> noop, listing, planning, steps;
    size_t noopCompilers = 0, entries = 0;
    Result first;
    for (int i = 0; i < 5; ++i) {
        Result r = Compile(s, false);
        noop.push_back(r.seconds);
        planning.push_back(r.planning);
        steps.push_back(r.steps);
        noopCompilers += r.compilers;
        failures += r.events.errorLines + r.events.failed;
        if (i == 0) first = std::move(r);
        const auto t = Clock::now();
        entries = ListTree(s.suite);
        listing.push_back(Since(t));
    }
    first.compilers = noopCompilers;
    first.seconds = Median(noop);
    line("nothing changed (median of 5)", first, expect(0));
    const double l = Median(listing);
    std::printf("    of which the plan (reading the releases, the steps) %.0f ms, the versions' steps %.0f ms (medians)\n",
                Median(planning) * 1000, Median(steps) * 1000);
    std::printf("  listing the suite tree (%zu entries): %.2f ms (median of 5)\n", entries, l * 1000);
    std::printf("no-op compile: %.1f%% of the full build (aim <= 5%%), %.2fx a listing of the suite tree (aim <= 3)\n",
                100 * first.seconds / full.seconds, first.seconds / l);

    std::vector<std::wstring> sources;
    FilesBelow(s.suite, {L".pas", L".inc", L".dfm", L".res", L".dpk"}, sources);
    for (const auto& f : sources) Touch(f);
    line("every source file touched, same bytes", Compile(s, false), expect(0));
    line("nothing changed, after the touch", Compile(s, false), expect(0));

    Append(s.suite + leafFolder + L"\\Sources\\" + leafUnit, "\r\n// changed\r\n");
    line("one unit of a leaf's folder changed", Compile(s, false),
         expect(leafReaders) + ": the folder's packages in each version");

    Append(s.suite + leafFolder + L"\\Packages\\" + leafPackage + fx::Version(L"d12").suffix + L".dpk",
           "\r\n// changed\r\n");
    line("the package file of a leaf changed (d12)", Compile(s, false), expect(1));

    // Whether the fake compiler's .dcp of the root changes with its unit
    // decides how far the change goes (early cutoff).
    const std::wstring rootDcp = s.suite + L"Library\\" + fx::Version(L"d12").suffix + L"\\Win32\\DCP\\dxCore" +
                                 fx::Version(L"d12").suffix + L".dcp";
    std::string dcpBefore, dcpAfter;
    base::ReadFileBytes(rootDcp, dcpBefore);
    Append(s.suite + rootFolder + L"\\Sources\\" + rootUnit, "\r\n// changed\r\n");
    const Result root = Compile(s, false);
    base::ReadFileBytes(rootDcp, dcpAfter);
    line("the root's unit changed below its interface", root,
         "at most " + std::to_string(rootAndBelow) + ": its folder and all below it, where a .dcp changed; d12's " +
             (dcpBefore == dcpAfter ? "did not" : "did"));

    dcpBefore = dcpAfter;
    InsertAfter(s.suite + rootFolder + L"\\Sources\\" + rootUnit, "interface\r\n", "// changed\r\n");
    const Result rootInterface = Compile(s, false);
    base::ReadFileBytes(rootDcp, dcpAfter);
    line("the root's unit changed in its interface", rootInterface,
         "at most " + std::to_string(rootAndBelow) + ": its folder and all below it, where a .dcp changed; d12's " +
             (dcpBefore == dcpAfter ? "did not" : "did"));

    fx::RemoveTree(s.suite);
    std::printf("steps that failed: %d\n", failures);
    return failures ? 1 : 0;
}
