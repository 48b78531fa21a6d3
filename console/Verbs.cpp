#include "console/Verbs.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "console/ConsoleEvents.h"
#include "console/JsonReport.h"
#include "console/Refusals.h"
#include "jobs/FrontDoor.h"
#include "console/StopRequest.h"
#include "environment/DelphiVersion.h"
#include "environment/IdeDiscovery.h"
#include "environment/IdePlatforms.h"
#include "environment/SuiteRegistration.h"
#include "jobs/JobEngine.h"
#include "jobs/LoadCheck.h"
#include "jobs/Restore.h"
#include "files/Folders.h"
#include "registry/RegistryBackup.h"
#include "keptstate/SessionLock.h"
#include "keptstate/RunningNote.h"
#include "jobs/OperationLogEvents.h"
#include "jobs/ProgramFacts.h"
#include "keptstate/OperationLog.h"
#include "toolkit/Application.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace kc {

namespace {

std::wstring Quoted(const std::wstring& s) { return L"\u201c" + s + L"\u201d"; }

}  // namespace

// As the window starts with it.
std::optional<SuiteFolder> ValidSuite(const Arguments& a, ConsoleOutput& output) {
    std::wstring path = a.suite;
    if (path.empty()) {
        DWORD n = ::GetCurrentDirectoryW(0, nullptr);
        path.assign(n, L'\0');
        path.resize(::GetCurrentDirectoryW(n, path.data()));
    }
    SuiteFolder suite(path);
    if (suite.IsValid()) return suite;
    output.Refuse(kRefusedSuiteFolder, L"错误：" + Quoted(suite.WithoutBackSlash()) + L"不是Dev的安装目录（没有 ExpressLibrary 文件夹）。error: \"" +
                 suite.WithoutBackSlash() + L"\" is not the suite's folder (it has no ExpressLibrary folder).");
    return std::nullopt;
}

namespace {

std::vector<InstalledIde> InstalledIdes(ConsoleOutput& output) {
    std::wstring damaged;
    std::vector<InstalledIde> ides = FindInstalledIdes(damaged);
    for (const auto& line : base::SplitLines(damaged))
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
        output.Refuse(kRefusedNoIde, L"错误：经检测发现您电脑中未安装有Delphi系统。error: no Delphi IDE is installed.");
        return false;
    }
    for (const auto& name : a.ides) {
        bool found = std::any_of(ides.begin(), ides.end(), [&](const InstalledIde& i) { return base::LowerAscii(i.version) == name; });
        if (!found) {
            output.Refuse(kRefusedNoIde, L"错误：IDE" + Quoted(name) + L"未安装（已安装：" + installed + L"）。error: IDE \"" + name +
                         L"\" is not installed (installed: " + installed + L").");
            return false;
        }
    }
    for (size_t i = 0; i < ides.size(); ++i)
        if (a.allIdes || std::find(a.ides.begin(), a.ides.end(), base::LowerAscii(ides[i].version)) != a.ides.end())
            selected.push_back({(int)i, ides[i]});
    return true;
}

// A running IDE of a version the run works on would hold the packages and
// settings the run changes; the IDEs of other versions (and programs of the
// same name elsewhere) are none of its business and run on.
bool IdeGuardPasses(const Arguments& a, const std::vector<InstalledIde>& ides, ConsoleOutput& output) {
    const std::vector<RunningIde> running = FindRunningIdes(ides);
    if (running.empty()) return true;
    if (!a.killIde) {
        std::wstring names;
        for (const auto& ide : running) names += (names.empty() ? L"" : L"、") + ide.Name();
        output.Refuse(kRefusedIdeRunning, L"错误：已检测到有Delphi正在运行中：" + names + L"，请先关闭它，或加 --kill-ide 结束它。"
                     L"error: a Delphi IDE is running (" + names + L"); close it or add --kill-ide.");
        return false;
    }
    bool allEnded = true;
    for (const EndedIde& e : EndRunningIdes(running)) {
        output.Error((e.ended ? L"警告：" : L"错误：") + e.text + (e.ended ? L"warning: " : L"error: ") + e.english);
        allEnded = allEnded && e.ended;
    }
    if (allEnded) return true;
    output.Refuse(kRefusedIdeRunning, L"错误：无法结束正在运行的Delphi。error: the running Delphi IDE could not be ended.");
    return false;
}

std::vector<InstalledIde> IdesOf(const std::vector<SelectedIde>& selected) {
    std::vector<InstalledIde> ides;
    for (const auto& s : selected) ides.push_back(s.ide);
    return ides;
}

// A run's log in the Logs folder, one for the whole run (update's three
// parts in one), as the window keeps one: it begins with the run's header
// (also printed, as every run starts), takes every line the run prints, and
// ends with the end time and the time taken, then the line that says where
// it is.
class RunLog {
public:
    RunLog(const std::wstring& operation, const JobRequest& request, const Arguments& a, ConsoleOutput& output,
           JsonReport* report)
        : output_(output), startedAt_(output.Now()) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        opened_ = file_.Open(OperationLog::DefaultFolder(), operation, now);
        if (opened_) output_.KeepIn(&file_);
        if (opened_ && report) report->SetLog(file_.Path());
        for (const auto& line : facts::RunHeader(operation, request, now, a.commandLine)) output_.Line(line);
    }
    ~RunLog() {
        try {
            SYSTEMTIME now;
            ::GetLocalTime(&now);
            output_.Line(frontdoor::RunEndLine(now, output_.Now() - startedAt_));
            output_.KeepIn(nullptr);
            file_.Close();
            // Named as written only when every line went in.
            const std::wstring reason = file_.FailureReason();
            output_.Line(!opened_          ? OperationLogEvents::NotWrittenLine(OperationLog::DefaultFolder(), reason)
                         : reason.empty() ? OperationLogEvents::WrittenLine(file_.Path())
                                          : OperationLogEvents::IncompleteLine(file_.Path(), reason),
                         Weight::Key);
        } catch (...) {
            // The run's own outcome is what counts; a line that cannot be
            // written must not replace it.
        }
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    ConsoleOutput& output_;
    OperationLog file_;
    bool opened_ = false;
    ULONGLONG startedAt_;
};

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

// A run that writes takes the session's lock: a window or another command
// line of this session would share its job files and registry keys.
bool FirstInSession(SessionLock& session, ConsoleOutput& output) {
    if (session.TryAcquire()) return true;
    output.Refuse(kRefusedSessionBusy, L"错误：Kestrune 已在运行（窗口或另一个命令行），请等它结束后再试。"
                 L"error: Kestrune is already running in this session; try again when it has finished.");
    return false;
}

// The check writes too: the include file into every Sources folder.
ExitCode Check(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return kExitRefused;
    SessionLock session;
    if (!FirstInSession(session, output)) return kExitRefused;
    RunLog log(L"检查", JobRequest{*suite, {}, {}}, a, output, report);
    output.CommitLog();
    std::wstring lines;
    const bool complete = CheckSourceTree(*suite, [&](const std::wstring& line) {
        output.Line(line);
        lines += (lines.empty() ? L"" : L", ") + JsonString(line);
    });
    if (report)
        report->Add(L"check", L"{\"suite\": " + JsonString(suite->WithoutBackSlash()) + L", \"complete\": " +
                                  (complete ? L"true" : L"false") + L", \"lines\": [" + lines + L"]}");
    return complete ? kExitDone : kExitFailed;
}

void Say(const std::vector<restore::Said>& said, ConsoleOutput& output) {
    for (const restore::Said& s : said) output.Line(s.text, s.key ? Weight::Key : Weight::Normal);
}

// What a restore takes, asks and names is restore's (jobs/Restore); here
// are the command line's refusals, its answer from --yes and its lines.
ExitCode Restore(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    restore::Backup backup;
    RegistryBackup::Problem problem;
    if (!restore::Accept(a.backupFile, backup, problem)) {
        output.Refuse(kRefusedBackupFile, L"错误：无法恢复" + Quoted(a.backupFile) + L"：" + problem.text +
                                              L"。error: cannot restore \"" + a.backupFile + L"\": " + problem.english + L".");
        return kExitRefused;
    }
    // A preview writes nothing: no lock, no IDE to end.
    SessionLock session;
    if (!a.dryRun && (!IdeGuardPasses(a, restore::IdesInTheWay(backup), output) || !FirstInSession(session, output)))
        return kExitRefused;
    RunLog log(L"恢复", JobRequest{}, a, output, report);

    if (a.dryRun) {
        Say(restore::PreviewLines(backup), output);
        return kExitDone;
    }
    // Asked as the other writing verbs ask: only --yes agrees.
    output.Line(restore::Question(backup), Weight::Key);
    if (!a.yes) {
        output.Line(L"→ 取消（未回答：没有 --yes。not answered: no --yes）", Weight::Key);
        output.Refuse(kRefusedUnanswered, L"错误：有问题没有回答，运行到此为止；要一律回答“是”，请加 --yes。"
                     L"error: a question was left unanswered and the run ended there; add --yes to answer Yes.");
        return kExitUnanswered;
    }
    output.Line(L"→ 确定（--yes）", Weight::Key);
    output.CommitLog();

    std::vector<restore::Said> said;
    const std::wstring before = restore::BackUpFirst(backup, said);
    if (report)
        report->Add(L"restore", L"{\"backup\": " + JsonString(a.backupFile) + L", \"version\": " +
                                    JsonString(backup.version) + L", \"backupBefore\": " +
                                    (before.empty() ? L"null" : JsonString(before)) + L"}");
    const bool restored = !before.empty() && restore::PutBack(backup, before, said);
    Say(said, output);
    return restored ? kExitDone : kExitFailed;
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
        : a_(a), output_(output), report_(report), events_(output, a.yes), engine_(events_, Folders::TempFolder()) {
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

    // The parts of an update's preview, each under its header, in the
    // run's one log; up to the first that is not done.
    ExitCode RunParts(const std::vector<std::pair<OperationKind, JobRequest>>& parts) {
        ExitCode code = kExitDone;
        for (size_t i = 0; i < parts.size() && code == kExitDone; ++i) {
            const auto& [kind, request] = parts[i];
            // The install's preview plays the uninstall first: what the
            // whole update leaves, against the keys as they are now.
            output_.Line(L"操作：" + OperationFor(kind).idleCaption + L"（更新的第" + std::to_wstring(i + 1) + L"部分" +
                             (kind == OperationKind::Install ? L"；所列为整个更新完成后与现在相比的修改" : L"") + L"）",
                         Weight::Key);
            if (request.ides.empty()) {
                output_.Line(L"所选版本都没有安装Dev，无需" + OperationFor(kind).idleCaption + L"。", Weight::Key);
                continue;
            }
            code = Run(kind, request);
        }
        return code;
    }

    // One operation, in the run's log.
    ExitCode Run(OperationKind kind, const JobRequest& request) {
        StopRequest stop([&] {
            events_.StoppedByUser();
            engine_.StopByUser();
        });
        // A stop before the run begins leaves nothing to stop: nothing runs.
        tk::Application::DeliverPendingMessages();
        events_.SetRequest(request);
        const int started = events_.OperationsStarted();
        if (!stop.Requested()) engine_.Run(OperationFor(kind), request);
        if (stop.Requested()) events_.StoppedByUser();
        stop.Finished();
        if (report_ && events_.OperationsStarted() > started)
            report_->OperationEnded(events_.Completed(), events_.Summary(), engine_.NotDone());

        ExitCode code = events_.RunExitCode(!engine_.NotDone().empty());
        if (code == kExitUnanswered)
            output_.Refuse(kRefusedUnanswered, L"错误：有问题没有回答，运行到此为止；要一律回答“是”，请加 --yes。"
                          L"error: a question was left unanswered and the run ended there; add --yes to answer Yes.");
        if (code == kExitRefused && report_) report_->Refused(kRefusedByRun, events_.LastStatus());
        return code;
    }

    const Arguments& a_;
    ConsoleOutput& output_;
    JsonReport* report_;
    ConsoleEvents events_;
    JobEngine engine_;
};

// The request of the command line, checked; false (said) when refused.
bool Prepare(const Arguments& a, ConsoleOutput& output, JobRequest& request) {
    std::optional<SuiteFolder> suite = ValidSuite(a, output);
    if (!suite) return false;
    request.suite = *suite;
    if (!SelectIdes(a, output, request.ides)) return false;
    request.options = a;
    // A dry run changes nothing a running IDE holds.
    return a.dryRun || IdeGuardPasses(a, IdesOf(request.ides), output);
}

// An earlier run that never ended (killed): what it was and how to set it
// right. Once the session's lock is ours: the note is no other run's.
void TellOfARunCutShort(ConsoleOutput& output) {
    for (const auto& line : frontdoor::TakeCutShortNote()) output.Error(L"警告：" + line);
}

// The session's lock for a run that writes, and then the note of a run cut
// short; a dry run writes nothing, takes no lock and leaves the note to
// the run it may belong to.
bool EnterSession(const Arguments& a, SessionLock& session, ConsoleOutput& output) {
    if (a.dryRun) return true;
    if (!FirstInSession(session, output)) return false;
    TellOfARunCutShort(output);
    return true;
}

ExitCode RunOperation(const Arguments& a, OperationKind kind, ConsoleOutput& output, JsonReport* report) {
    JobRequest request{SuiteFolder(L""), {}, {}};
    if (!Prepare(a, output, request)) return kExitRefused;
    SessionLock session;
    if (!EnterSession(a, session, output)) return kExitRefused;
    OperationRuns runs(a, output, report);
    RunLog log(OperationFor(kind).idleCaption, request, a, output, report);
    return runs.Run(kind, request);
}

// What of the parts a version is installed with its IDE can no longer
// build, with the reason; empty when none.
std::wstring DroppedPart(const InstalledIde& ide, const NotedInstall& note) {
    std::wstring bin = base::Trim(ide.folder);
    Folders::BackSlash(bin);
    std::vector<std::wstring> parts;
    if (note.win64 && DelphiVersion::HasWin64(ide.version) && !base::FileExists(bin + Dcc64ExeName))
        parts.push_back(L"64位版本（找不到64位编译器" + bin + Dcc64ExeName + L"）");
    if (note.cpp && !ide.hasCppBuilder) parts.push_back(L"C++Builder文件（bin目录中没有C++Builder的编译器）");
    if (!note.known64.empty() && !ide.has64BitIde) parts.push_back(L"64位IDE的包（找不到64位IDE）");
    std::wstring text;
    for (const auto& p : parts) text += (text.empty() ? L"" : L"、") + p;
    return text;
}

// Compile, then, for each version whose build succeeded as a whole,
// uninstall where the suite is installed and install: a build machine's new
// suite source in one run. A version whose build failed stays as it was
// (registration and the files its IDE loads). Its dry run shows what the
// whole update changes in the registry.
ExitCode Update(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    JobRequest request{SuiteFolder(L""), {}, {}};
    if (!Prepare(a, output, request)) return kExitRefused;
    SessionLock session;
    if (!EnterSession(a, session, output)) return kExitRefused;
    OperationRuns runs(a, output, report);
    request.options.update = true;
    // Each version is built and installed again with the parts it has now;
    // its uninstall takes the note that says which.
    std::vector<std::wstring> dropped;
    for (SelectedIde& s : request.ides)
        if (const std::optional<NotedInstall> note = SuiteRegistration::ReadNote(s.ide.version);
            note && IsSuiteInstalled(s.ide.version)) {
            s.kept = {note->win64, note->cpp, note->debugDcu};
            const std::wstring part = DroppedPart(s.ide, *note);
            if (!part.empty()) dropped.push_back(L"Dev的" + s.ide.version + L"版本现在安装有" + part + L"，这次更新将不再包括。");
        }
    // Before anything is taken: a part that would go needs the user's yes.
    for (const auto& line : dropped) output.Line(line, Weight::Key);
    if (!dropped.empty() && !a.yes && !a.dryRun) {
        output.Refuse(kRefusedUnanswered, L"错误：更新会去掉以上部分；确认要这样更新，请加 --yes。"
                     L"error: the update would drop the parts above; add --yes to update anyway.");
        return kExitUnanswered;
    }
    RunLog log(L"更新", request, a, output, report);

    auto installedOnly = [](JobRequest r) {
        std::erase_if(r.ides, [](const SelectedIde& s) { return !IsSuiteInstalled(s.ide.version); });
        return r;
    };
    // The preview shows each part in the order they run; its install shows
    // what the whole update changes in the registry.
    if (a.dryRun)
        return runs.RunParts({{OperationKind::Compile, request},
                              {OperationKind::Uninstall, installedOnly(request)},
                              {OperationKind::Install, request}});

    const ExitCode compiled = runs.Run(OperationKind::Compile, request);
    // Only what built as a whole goes on; a stop or a refusal ends the update.
    const bool ranThrough = runs.events_.Completed();
    const std::vector<std::wstring> built = runs.events_.VersionsDone();
    JobRequest next = request;
    std::erase_if(next.ides, [&](const SelectedIde& s) {
        return !ranThrough || std::find(built.begin(), built.end(), s.ide.version) == built.end();
    });
    for (const SelectedIde& s : request.ides) {
        if (std::any_of(next.ides.begin(), next.ides.end(), [&](const SelectedIde& n) { return n.ide.version == s.ide.version; }))
            continue;
        const std::wstring& v = s.ide.version;
        const std::wstring retry =
            L"Kestrune update --ide " + v + (a.suite.empty() ? L"" : L" --suite \"" + request.suite.WithoutBackSlash() + L"\"");
        output.Line(IsSuiteInstalled(v)
                        ? L"更新：Dev的" + v + L"版本没有编译成功，未卸载也未重新安装，仍按原样安装（注册表和IDE加载的文件都未改动）；"
                          L"请修正错误后重新运行 " + retry + L"。update: " + v +
                              L" did not build; it stays installed as it was. Fix the errors and run " + retry + L" again."
                        : L"更新：Dev的" + v + L"版本没有编译成功，未安装；请修正错误后重新运行 " + retry + L"。update: " + v +
                              L" did not build and was not installed. Fix the errors and run " + retry + L" again.",
                    Weight::Key);
    }
    if (next.ides.empty()) return compiled == kExitDone ? kExitFailed : compiled;

    const JobRequest installed = installedOnly(next);
    if (!installed.ides.empty())
        if (ExitCode code = runs.Run(OperationKind::Uninstall, installed); code != kExitDone) return code;
    const ExitCode code = runs.Run(OperationKind::Install, next);
    return code == kExitDone && next.ides.size() < request.ides.size() ? kExitFailed : code;
}

std::wstring JsonFinding(const load::Finding& f) {
    return L"{\"ide\": " + JsonString(f.ide) + L", \"package\": " + JsonString(f.package) + L", \"kind\": " +
           JsonString(load::KindName(f.kind)) + L", \"path\": " + JsonString(f.path) + L", \"found\": " +
           (f.found.empty() ? L"null" : JsonString(f.found)) + L", \"users\": " + (f.users ? L"true" : L"false") +
           L", \"packages\": " + std::to_wstring(f.packages) + L", \"ideSays\": " + JsonString(f.ideSays) +
           L", \"cause\": " + JsonString(f.cause) + L", \"advice\": " + JsonString(f.advice) + L"}";
}

// A finding as an error line of the run: on standard error in the form build
// servers read, labelled with its version, platform and package.
ErrorRecord FindingError(const std::wstring& version, const std::wstring& mark, const load::Finding& f) {
    ErrorRecord e;
    e.code = kUncodedError;
    e.text = mark + load::FindingLine(f);
    e.version = version;
    if (f.kind != load::Kind::Drift) {
        e.platform = f.ide.ends_with(L"64位") ? L"Win64" : L"Win32";
        std::wstring name = base::FileNameOf(f.package);
        if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
        e.package = name;
    }
    return e;
}

// What each chosen IDE loads at its start, checked without starting it, and
// what changed in its settings since the install. It only reads: no session
// lock, no log of its own, no backup; an IDE may be open meanwhile. The
// findings are errors (standard error); the counts are its result.
ExitCode Verify(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    std::vector<SelectedIde> selected;
    if (!SelectIdes(a, output, selected)) return kExitRefused;
    std::wstring findings, ides;
    size_t total = 0;
    auto found = [&](const std::wstring& version, const wchar_t* mark, const load::Finding& f) {
        const ErrorRecord e = FindingError(version, mark, f);
        output.Error(CommandLineForm(e));
        if (report) report->Error(e);
        findings += (findings.empty() ? L"" : L", ") + JsonFinding(f);
    };
    for (const SelectedIde& s : selected) {
        const std::wstring suite = SuiteRegistration::NotedSuite(s.ide.version).value_or(L"");
        for (const IdeLoadReport& r : CheckLoads(s.ide, suite)) {
            for (const load::Finding& f : r.result.findings) found(s.ide.version, L"【加载检查】", f);
            output.Line(L"【加载检查】" + load::CountLine(r.ide, r.result), Weight::Key);
            total += r.result.findings.size();
            ides += (ides.empty() ? L"" : L", ") + std::wstring(L"{\"ide\": ") + JsonString(r.ide) +
                    L", \"listed\": " + std::to_wstring(r.result.listed) + L", \"notLoaded\": " +
                    std::to_wstring(r.result.notLoaded) + L", \"findings\": " +
                    std::to_wstring(r.result.findings.size()) + L"}";
        }
        const std::vector<load::Finding> drift = RegistryDrift(s.ide);
        for (const load::Finding& f : drift) found(s.ide.version, L"【设置改动】", f);
        if (!drift.empty())
            output.Line(L"【设置改动】" + s.ide.version + L"：安装后有" + std::to_wstring(drift.size()) +
                            L"个注册表值被改动；卸载后再安装（Kestrune uninstall --ide " + s.ide.version +
                            L"，再 Kestrune install --ide " + s.ide.version + L"）会把它们改回。",
                        Weight::Key);
        total += drift.size();
    }
    output.Line(total ? L"检查完毕：发现" + std::to_wstring(total) + L"个问题。verify: " + std::to_wstring(total) +
                            L" finding(s)."
                      : L"检查完毕：没有发现问题。verify: nothing found.",
                Weight::Key);
    if (report) report->Add(L"verify", L"{\"ides\": [" + ides + L"], \"findings\": [" + findings + L"]}");
    return total ? kExitFailed : kExitDone;
}

ExitCode Dispatch(const Arguments& a, ConsoleOutput& output, JsonReport* report) {
    switch (a.verb) {
    case Verb::List: return List(output, report);
    case Verb::Check: return Check(a, output, report);
    case Verb::Compile: return RunOperation(a, OperationKind::Compile, output, report);
    case Verb::Install: return RunOperation(a, OperationKind::Install, output, report);
    case Verb::Uninstall: return RunOperation(a, OperationKind::Uninstall, output, report);
    case Verb::Update: return Update(a, output, report);
    case Verb::Restore: return Restore(a, output, report);
    case Verb::Verify: return Verify(a, output, report);
    default: return kExitRefused;
    }
}

}  // namespace

ExitCode RunVerb(const Arguments& a, ConsoleOutput& output) {
    output.SetVerbosity(a.quiet ? Verbosity::Quiet : a.verbose ? Verbosity::Verbose : Verbosity::Normal);
    if (!a.json) return Dispatch(a, output, nullptr);
    JsonReport report(VerbName(a.verb), a.commandLine, a.dryRun);
    if (!a.logFile.empty()) report.SetLogCopy(a.logFile);
    output.SetLinesToError(true);
    const ExitCode code = Dispatch(a, output, &report);
    if (code == kExitRefused && !output.Refusals().empty())
        report.Refused(output.Refusals().front().code, output.Refusals().front().text);
    output.Json(report.Text(code));
    return code;
}

}  // namespace kc
