#include "jobs/ResolvedStep.h"

#include "environment/DelphiVersion.h"
#include "scripts/ScriptCalls.h"
#include "base/Text.h"

bool ResolveSteps(const Operation& op, const VersionJob& job, const std::vector<VersionStep>& steps,
                  const std::wstring& suite, bool readCalls, const std::wstring& workingFolder,
                  std::vector<ResolvedStep>& out, std::wstring& error) {
    const std::vector<VersionStep> fallback = {{op.resource, {}, {}}};
    for (const VersionStep& s : steps.empty() ? fallback : steps) {
        ResolvedStep r;
        r.platform = s.platform;
        r.name = s.name;
        r.commandLine = s.commandLine;
        r.ownConsole = s.ownConsole;
        r.exitCodeCounts = s.exitCodeCounts;
        r.inOrder = s.inOrder;
        r.needs = s.needs;
        r.weight = s.weight;
        r.outputs = s.outputs;
        r.keptTree = s.keptTree;
        r.files = s.files;
        if (!s.resource) {
            r.script = s.text;
            r.calls = s.calls;
            out.push_back(std::move(r));
            continue;
        }
        // A template is a whole version's build: worth starting early. Its
        // lines stay as they always were.
        if (r.platform.empty()) r.platform = PlatformName;
        r.weight = 50;
        r.namesItself = false;
        r.script = FilledTemplate(s.resource, job.ide.version, op.suitePlaceholder, suite, job.placeholders,
                                  job.rewrites, op.pathPlaceholders);
        if (readCalls && !ReadRegistryCalls(r.script, workingFolder, r.calls, error)) return false;
        // Every template's step shares the one pool, as its versions always
        // ran one after another; a compile's maps the suite folder to w: and
        // unmaps it at its end, so a stopped one leaves it mapped.
        r.pool = kBuildDrivePool;
        if (op.templateMapsBuildDrive) {
            r.buildDrive = job.suite.Path();
            r.whenStopped = L"subst w: /d";
        }
        out.push_back(std::move(r));
    }
    return true;
}

bool TemplateSetsSuiteFolder(const Operation& op) {
    if (!op.resource) return false;
    for (const auto& line : base::SplitLines(base::ToWide(LoadResourceBytes(op.resource), CP_ACP)))
        if (base::LowerAscii(base::Trim(line)).rfind(L"set ", 0) == 0 && line.find(op.suitePlaceholder) != std::wstring::npos)
            return true;
    return false;
}
