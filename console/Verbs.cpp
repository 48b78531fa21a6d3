#include "console/Verbs.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "console/ConsoleEvents.h"
#include "console/StopRequest.h"
#include "environment/IdeDiscovery.h"
#include "jobs/JobEngine.h"
#include "platform/DirectoryEx.h"
#include "registry/RegistryBackup.h"
#include "keptstate/SessionLock.h"
#include "keptstate/RunningNote.h"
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

ExitCode List(ConsoleOutput& output) {
    const std::vector<InstalledIde> ides = InstalledIdes(output);
    if (ides.empty()) output.Error(L"经检测发现您电脑中未安装有Delphi系统。no Delphi IDE is installed.");
    // Tab-separated, so that a script can take the columns apart.
    for (const auto& ide : ides)
        output.Line(ide.version + L"\t" + ide.folder + L"\t" +
                    (IsSuiteInstalled(ide.version) ? L"已安装 (installed)" : L"未安装 (not installed)"));
    return kExitDone;
}

ExitCode Check(const Arguments& a, ConsoleOutput& output) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return kExitRefused;
    return CheckSourceTree(*suite, [&](const std::wstring& line) { output.Line(line); }) ? kExitDone : kExitFailed;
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

// What the window's operation button does, with the ticked versions of --ide.
ExitCode RunOperation(const Arguments& a, OperationKind kind, ConsoleOutput& output) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return kExitRefused;
    JobRequest request{*suite, {}, {}};
    if (!SelectIdes(a, output, request.ides)) return kExitRefused;
    request.options.stopOnError = a.stopOnError;
    request.options.deleteBeforeCompile = a.deleteOutput;
    request.options.win64 = a.win64;
    request.options.jobs = a.jobs;
    if (!IdeGuardPasses(a, output)) return kExitRefused;
    SessionLock session;
    if (!FirstInSession(session, output)) return kExitRefused;

    // An earlier run that never ended (killed): what it was and how to set it right.
    const RunningNote cutShort = RunningNote::Take();
    if (!cutShort.operation.empty())
        for (const auto& line : tk::SplitLines(cutShort.Message())) output.Error(L"警告：" + line);

    ConsoleEvents events(output, a.yes);
    JobEngine engine(events, DirectoryEx::TempFolder());
    g_reportOutput = &output;
    g_reportEvents = &events;
    tk::Application::SetErrorReport(ReportError);
    tk::ScopeExit unhook([] {
        tk::Application::SetErrorReport(nullptr);
        g_reportOutput = nullptr;
        g_reportEvents = nullptr;
    });

    StopRequest stop([&] {
        events.StoppedByUser();
        engine.StopByUser();
    });
    // A stop before the run begins leaves nothing to stop: nothing runs.
    tk::Application::ProcessMessages();
    if (!stop.Requested()) engine.Run(OperationFor(kind), request);
    if (stop.Requested()) events.StoppedByUser();
    stop.Finished();

    ExitCode code = events.RunExitCode(engine.EndedEarly());
    if (code == kExitUnanswered)
        output.Error(L"错误：有问题没有回答，运行到此为止；要一律回答“是”，请加 --yes。"
                     L"error: a question was left unanswered and the run ended there; add --yes to answer Yes.");
    return code;
}

}  // namespace

ExitCode RunVerb(const Arguments& a, ConsoleOutput& output) {
    switch (a.verb) {
    case Verb::List: return List(output);
    case Verb::Check: return Check(a, output);
    case Verb::Compile: return RunOperation(a, OperationKind::Compile, output);
    case Verb::Install: return RunOperation(a, OperationKind::Install, output);
    case Verb::Uninstall: return RunOperation(a, OperationKind::Uninstall, output);
    case Verb::Restore: return Restore(a, output);
    default: return kExitRefused;
    }
}

}  // namespace kc
