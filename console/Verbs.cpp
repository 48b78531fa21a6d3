#include "console/Verbs.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "console/ConsoleEvents.h"
#include "console/JsonReport.h"
#include "console/StopRequest.h"
#include "environment/IdeDiscovery.h"
#include "jobs/JobEngine.h"
#include "platform/DirectoryEx.h"
#include "registry/RegistryBackup.h"
#include "keptstate/SessionLock.h"
#include "toolkit/Application.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace kc {

namespace {

std::wstring Quoted(const std::wstring& s) { return L"\u201c" + s + L"\u201d"; }

// The suite folder of the command line: --suite, else the current folder,
// as the window starts with it.
std::optional<SuiteFolder> ValidSuite(const Arguments& a, ConsoleOutput& output) {
    std::wstring path = a.suite;
    if (path.empty()) {
        DWORD n = ::GetCurrentDirectoryW(0, nullptr);
        path.assign(n, L'\0');
        path.resize(::GetCurrentDirectoryW(n, path.data()));
    }
    SuiteFolder suite(path);
    if (suite.IsValid()) return suite;
    output.Error(L"错误：" + Quoted(suite.WithoutBackSlash()) + L"不是Dev的安装目录（没有 ExpressLibrary 文件夹）。error: \"" +
                 suite.WithoutBackSlash() + L"\" is not the suite's folder (it has no ExpressLibrary folder).");
    return std::nullopt;
}

std::vector<InstalledIde> InstalledIdes(ConsoleOutput& output) {
    std::wstring damaged;
    std::vector<InstalledIde> ides = FindInstalledIdes(damaged);
    for (const auto& line : tk::SplitLines(damaged))
        if (!line.empty()) output.Error(L"警告：" + line);
    return ides;
}

// The IDEs of --ide, in the order the window lists them; false (with the
// line said) when a name is not installed or none is.
bool SelectIdes(const Arguments& a, ConsoleOutput& output, std::vector<SelectedIde>& selected) {
    const std::vector<InstalledIde> ides = InstalledIdes(output);
    std::wstring installed;
    for (const auto& ide : ides) installed += (installed.empty() ? L"" : L", ") + ide.version;
    if (ides.empty()) {
        output.Error(L"错误：经检测发现您电脑中未安装有Delphi系统。error: no Delphi IDE is installed.");
        return false;
    }
    for (const auto& name : a.ides) {
        bool found = std::any_of(ides.begin(), ides.end(), [&](const InstalledIde& i) { return tk::LowerAscii(i.version) == name; });
        if (!found) {
            output.Error(L"错误：IDE" + Quoted(name) + L"未安装（已安装：" + installed + L"）。error: IDE \"" + name +
                         L"\" is not installed (installed: " + installed + L").");
            return false;
        }
    }
    for (size_t i = 0; i < ides.size(); ++i)
        if (a.allIdes || std::find(a.ides.begin(), a.ides.end(), tk::LowerAscii(ides[i].version)) != a.ides.end())
            selected.push_back({(int)i, ides[i]});
    return true;
}

// A running IDE would hold the packages and settings the run changes.
bool IdeGuardPasses(const Arguments& a, ConsoleOutput& output) {
    if (!IsDelphiRunning()) return true;
    if (!a.killIde) {
        output.Error(L"错误：已检测到有Delphi正在运行中，请先关闭它，或加 --kill-ide 结束它。"
                     L"error: a Delphi IDE is running; close it or add --kill-ide.");
        return false;
    }
    KillDelphiProcesses();
    tk::Application::PumpUntil([] { return !IsDelphiRunning(); }, 10000);
    if (!IsDelphiRunning()) return true;
    output.Error(L"错误：无法结束正在运行的Delphi。error: the running Delphi IDE could not be ended.");
    return false;
}

ExitCode List(ConsoleOutput& output, JsonReport* report) {
    const std::vector<InstalledIde> ides = InstalledIdes(output);
    if (ides.empty()) output.Error(L"经检测发现您电脑中未安装有Delphi系统。no Delphi IDE is installed.");
    std::wstring json;
    // Tab-separated, so that a script can take the columns apart.
    for (const auto& ide : ides) {
        const bool installed = IsSuiteInstalled(ide.version);
        output.Line(ide.version + L"\t" + ide.folder + L"\t" +
                    (installed ? L"已安装 (installed)" : L"未安装 (not installed)"));
        json += (json.empty() ? L"" : L", ") + std::wstring(L"{\"version\": ") + JsonString(ide.version) +
                L", \"folder\": " + JsonString(ide.folder) + L", \"installed\": " + (installed ? L"true" : L"false") +
                L"}";
    }
    if (report) report->Add(L"ides", L"[" + json + L"]");
    return kExitDone;
}

ExitCode Check(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return kExitRefused;
    std::wstring lines;
    const bool ok = CheckSourceTree(*suite, [&](const std::wstring& line) {
        output.Line(line);
        lines += (lines.empty() ? L"" : L", ") + JsonString(line);
    });
    if (report) {
        report->Add(L"suite", JsonString(suite->WithoutBackSlash()));
        report->Add(L"complete", ok ? L"true" : L"false");
        report->Add(L"lines", L"[" + lines + L"]");
    }
    return ok ? kExitDone : kExitFailed;
}

// A run that writes takes the session's lock: a window or another command
// line of this session would share its job files and registry keys.
bool FirstInSession(SessionLock& session, ConsoleOutput& output) {
    if (session.TryAcquire()) return true;
    output.Error(L"错误：Kestrune 已在运行（窗口或另一个命令行），请等它结束后再试。"
                 L"error: Kestrune is already running in this session; try again when it has finished.");
    return false;
}

ExitCode Restore(const Arguments& a, ConsoleOutput& output) {
    RegistryBackup::Contents contents;
    std::wstring error;
    if (!RegistryBackup::Read(a.backupFile, contents, error)) {
        output.Error(L"错误：" + Quoted(a.backupFile) + L"不是 Kestrune 的注册表备份：" + error +
                     L" error: not a Kestrune registry backup.");
        return kExitRefused;
    }
    if (!IdeGuardPasses(a, output)) return kExitRefused;
    SessionLock session;
    if (!FirstInSession(session, output)) return kExitRefused;
    if (!RegistryBackup::Apply(contents, error)) {
        output.Line(L"【恢复错误】：" + error);
        return kExitFailed;
    }
    output.Line(L"已按备份文件" + Quoted(a.backupFile) + L"恢复Dev的" + contents.version + L"版本的注册表项。");
    return kExitDone;
}

// The report of an error nobody caught on its way (a script that cannot
// start): a line on standard error, and the run counts as failed.
ConsoleOutput* g_reportOutput = nullptr;
ConsoleEvents* g_reportEvents = nullptr;
void ReportError(const std::wstring& message) noexcept {
    try {
        if (g_reportOutput) g_reportOutput->Error(L"错误：" + message);
        if (g_reportEvents) g_reportEvents->ErrorReported();
    } catch (...) {
        // A report that cannot be written must not end the program.
    }
}

// The operations of one command line run, with the ticked versions of
// --ide, on one engine: what the window's buttons do.
class OperationRuns {
public:
    OperationRuns(const Arguments& a, ConsoleOutput& output, JsonReport* report)
        : output_(output), events_(output, a.yes), engine_(events_, DirectoryEx::TempFolder()) {
        g_reportOutput = &output;
        g_reportEvents = &events_;
        tk::Application::SetErrorReport(ReportError);
        events_.SetDryRun(a.dryRun);
        events_.SetReport(report);
    }
    ~OperationRuns() {
        tk::Application::SetErrorReport(nullptr);
        g_reportOutput = nullptr;
        g_reportEvents = nullptr;
    }
    OperationRuns(const OperationRuns&) = delete;
    OperationRuns& operator=(const OperationRuns&) = delete;

    ExitCode Run(OperationKind kind, JobRequest request) {
        StopRequest stop([&] {
            events_.StoppedByUser();
            engine_.StopByUser();
        });
        // A stop before the run begins leaves nothing to stop: nothing runs.
        tk::Application::ProcessMessages();
        if (!stop.Requested()) engine_.Run(OperationFor(kind), request);
        if (stop.Requested()) events_.StoppedByUser();
        stop.Finished();

        ExitCode code = events_.RunExitCode(engine_.EndedEarly());
        if (code == kExitUnanswered)
            output_.Error(L"错误：有问题没有回答，运行到此为止；要一律回答“是”，请加 --yes。"
                          L"error: a question was left unanswered and the run ended there; add --yes to answer Yes.");
        return code;
    }

private:
    ConsoleOutput& output_;
    ConsoleEvents events_;
    JobEngine engine_;
};

// The request of the command line, checked; false (said) when refused.
bool Prepare(const Arguments& a, ConsoleOutput& output, JobRequest& request) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return false;
    request.suite = *suite;
    if (!SelectIdes(a, output, request.ides)) return false;
    request.options.stopOnError = a.stopOnError;
    request.options.deleteBeforeCompile = a.deleteOutput;
    request.options.win64 = a.win64;
    request.options.dryRun = a.dryRun;
    return IdeGuardPasses(a, output);
}

ExitCode RunOperation(const Arguments& a, OperationKind kind, ConsoleOutput& output, JsonReport* report) {
    JobRequest request{SuiteFolder(L""), {}, {}};
    if (!Prepare(a, output, request)) return kExitRefused;
    SessionLock session;
    if (!FirstInSession(session, output)) return kExitRefused;
    OperationRuns runs(a, output, report);
    return runs.Run(kind, request);
}

// Uninstall where the suite is installed, compile, install: a build
// machine's new suite source in one run. Its dry run shows what the whole
// update changes in the registry.
ExitCode Update(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    JobRequest request{SuiteFolder(L""), {}, {}};
    if (!Prepare(a, output, request)) return kExitRefused;
    SessionLock session;
    if (!FirstInSession(session, output)) return kExitRefused;
    OperationRuns runs(a, output, report);
    request.options.update = true;
    if (a.dryRun) return runs.Run(OperationKind::Install, request);

    JobRequest installed = request;
    std::erase_if(installed.ides, [](const SelectedIde& s) { return !IsSuiteInstalled(s.ide.version); });
    if (!installed.ides.empty())
        if (ExitCode code = runs.Run(OperationKind::Uninstall, installed); code != kExitDone) return code;
    if (ExitCode code = runs.Run(OperationKind::Compile, request); code != kExitDone) return code;
    return runs.Run(OperationKind::Install, request);
}

}  // namespace

namespace {

ExitCode Dispatch(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    switch (a.verb) {
    case Verb::List: return List(output, report);
    case Verb::Check: return Check(a, output, report);
    case Verb::Compile: return RunOperation(a, OperationKind::Compile, output, report);
    case Verb::Install: return RunOperation(a, OperationKind::Install, output, report);
    case Verb::Uninstall: return RunOperation(a, OperationKind::Uninstall, output, report);
    case Verb::Update: return Update(a, output, report);
    case Verb::Restore: return Restore(a, output);
    default: return kExitRefused;
    }
}

}  // namespace

ExitCode RunVerb(const Arguments& a, ConsoleOutput& output) {
    if (!a.json) return Dispatch(a, output, nullptr);
    JsonReport report(VerbName(a.verb), a.dryRun, a.logFile);
    output.SetLinesToError(true);
    const ExitCode code = Dispatch(a, output, &report);
    output.Json(report.Text(code));
    return code;
}

}  // namespace kc
