#include "console/ConsoleMain.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "console/Arguments.h"
#include "console/ExitCode.h"
#include "console/HelpText.h"
#include "console/JsonReport.h"
#include "console/Refusals.h"
#include "jobs/ProgramFacts.h"
#include "console/Verbs.h"
#include "environment/DelphiVersion.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "sourcetree/SourceTree.h"

namespace kc {

namespace {

std::wstring FullPath(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (!n) return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return full;
}

std::wstring Quoted(const std::wstring& s) { return L"\u201c" + s + L"\u201d"; }

// A given path made full; false, told in both languages, when it names
// nothing of the kind (a folder or a file) it must be.
bool ExistingFullPath(std::wstring& path, bool folder, const wchar_t* what, const wchar_t* whatEnglish, Verb verb,
                      ConsoleOutput& output) {
    const std::wstring full = FullPath(path);
    if (folder ? !base::DirectoryExists(full) : !base::FileExists(full)) {
        const bool other = folder ? base::FileExists(full) : base::DirectoryExists(full);
        output.Refuse(folder ? kRefusedSuiteFolder : kRefusedBackupFile, std::wstring(what) + Quoted(full) +
                     (other ? (folder ? L"是一个文件，不是文件夹。" : L"是一个文件夹，不是文件。") : L"不存在。") +
                     L"error: the " + whatEnglish + L" \"" + full + L"\" " +
                     (other ? (folder ? L"is a file, not a folder." : L"is a folder, not a file.") : L"does not exist.") +
                     HelpHint(verb));
        return false;
    }
    path = full;
    return true;
}

// The long form of a path whose file may not exist yet: its folder's.
std::wstring LongPath(const std::wstring& full) {
    for (const std::wstring& path : {full, base::FolderOf(full)}) {
        DWORD n = ::GetLongPathNameW(path.c_str(), nullptr, 0);
        if (!n) continue;
        std::wstring out(n, L'\0');
        out.resize(::GetLongPathNameW(path.c_str(), out.data(), n));
        return path == full ? out : out + full.substr(path.size());
    }
    return full;
}

// Why the log may not be written where it was asked; empty when it may. A
// log inside the suite folder would replace one of the suite's own files
// (its include file, a package): there only a .log or .txt file in the
// folder itself.
std::wstring LogRefusal(const std::wstring& log, const Arguments& a) {
    const std::wstring file = LongPath(log);
    if (a.verb == Verb::Restore && base::SameIgnoringCase(file, LongPath(a.backupFile)))
        return L"错误：日志文件" + Quoted(log) + L"就是要恢复的备份文件。error: the log file \"" + log +
               L"\" is the backup file to restore.";
    std::wstring suitePath = a.suite.empty() ? FullPath(L".") : a.suite;
    SuiteFolder suite(suitePath);
    if (!suite.IsValid()) return {};
    const std::wstring root = LongPath(suite.WithoutBackSlash()) + L"\\";
    if (file.size() <= root.size() || !base::SameIgnoringCase(file.substr(0, root.size()), root)) return {};
    const std::wstring rest = file.substr(root.size());
    const std::wstring ext = base::LowerAscii(rest.substr(std::min(rest.size(), rest.rfind(L'.'))));
    if (rest.find(L'\\') == std::wstring::npos && (ext == L".log" || ext == L".txt")) return {};
    return L"错误：日志文件" + Quoted(log) + L"在Dev源代码目录" + Quoted(suite.WithoutBackSlash()) +
           L"之中，会覆盖源代码；请放到别处，或用该目录下的 .log 或 .txt 文件。error: the log file \"" + log +
           L"\" lies inside the suite folder \"" + suite.WithoutBackSlash() +
           L"\" and could replace its sources; write it elsewhere, or as a .log or .txt file in that folder itself.";
}

// The verbs that work on a suite folder.
bool UsesSuite(Verb verb) {
    return verb == Verb::Check || verb == Verb::Compile || verb == Verb::Install || verb == Verb::Uninstall ||
           verb == Verb::Update;
}

std::wstring ModuleFolder() {
    wchar_t buf[MAX_PATH * 2];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, (DWORD)std::size(buf));
    return base::FolderOf(std::wstring(buf, n));
}

std::vector<std::wstring> Args(int argc, wchar_t** argv) {
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// The console's standard error box: an error nobody caught ends the run
// with its message, never with a crash.
int Guarded(const std::vector<std::wstring>& args, ConsoleOutput& output) {
    try {
        return RunCommandLine(args, output);
    } catch (const base::SilentAbort&) {
        return kExitFailed;
    } catch (const base::Exception& e) {
        output.Error(L"Kestrune: error K300: " + e.Message());
    } catch (const std::exception& e) {
        output.Error(L"Kestrune: error K300: " + base::ToWide(e.what(), CP_ACP));
    }
    return kExitFailed;
}

}  // namespace

namespace {

int CheckedRun(const std::vector<std::wstring>& args, ParseResult& parsed, ConsoleOutput& output) {
    parsed = ParseArguments(args);
    if (!parsed.ok) {
        output.Refuse(kRefusedArguments, parsed.error + HelpHint(FindVerb(args)));
        return kExitRefused;
    }
    Arguments& a = parsed.args;
    if (a.verb == Verb::Help || a.verb == Verb::Version) {
        const bool help = a.verb == Verb::Help;
        if (!a.json) {
            output.Text(!help ? VersionText() : a.helpVerb == Verb::None ? HelpText() : VerbHelpText(a.helpVerb));
            return kExitDone;
        }
        JsonReport report(help ? L"help" : L"version", a.commandLine, false);
        if (help)
            report.Add(L"help", HelpJson(a.helpVerb));
        else
            report.Add(L"about", JsonStrings(facts::AboutLines()));
        output.Json(report.Text(kExitDone));
        return kExitDone;
    }

    // Every input is checked before anything happens.
    std::wstring bad = CheckIdeNames(a, DelphiVersion::VersionNames());
    if (!bad.empty()) {
        output.Refuse(kRefusedIdeName, bad + HelpHint(a.verb));
        return kExitRefused;
    }
    if (!a.suite.empty() && !ExistingFullPath(a.suite, true, L"源码文件夹", L"suite folder", a.verb, output))
        return kExitRefused;
    if (a.verb == Verb::Restore && !ExistingFullPath(a.backupFile, false, L"备份文件", L"backup file", a.verb, output))
        return kExitRefused;
    if (UsesSuite(a.verb) && !ValidSuite(a, output)) return kExitRefused;
    // The log is opened once nothing is left that the arguments alone refuse,
    // and only where it cannot replace a file the run works on: a refused
    // run leaves a file it does not write as it was.
    if (!a.logFile.empty()) {
        std::wstring full = FullPath(a.logFile), reason;
        const std::wstring refusal = LogRefusal(full, a);
        if (!refusal.empty()) {
            output.Refuse(kRefusedLogFile, refusal + HelpHint(a.verb));
            return kExitRefused;
        }
        if (!output.OpenLog(full, reason)) {
            output.Refuse(kRefusedLogFile, L"错误：无法写入日志文件" + Quoted(full) + L"：" + reason + L" error: cannot write the log file \"" +
                         full + L"\"." + HelpHint(a.verb));
            return kExitRefused;
        }
        a.logFile = full;
    }

    return RunVerb(a, output);
}

}  // namespace

int RunCommandLine(const std::vector<std::wstring>& args, ConsoleOutput& output) {
    // Chosen before the first line, so that every line of the run has it.
    if (AsksForUtf8(args)) output.UseCodePage(CP_UTF8);
    ParseResult parsed;
    int code = CheckedRun(args, parsed, output);
    // A refused run adds its lines to what the log file held; nothing that
    // was not written is said to be.
    output.EndLog(code == kExitRefused);
    if (output.LogFailed() && code == kExitDone) code = kExitFailed;
    // A run refused before its verb began still gives the one document --json promises.
    if (code != kExitDone && !output.JsonWritten() && AsksForJson(args)) {
        std::wstring typed;
        for (const auto& arg : args) typed += (typed.empty() ? L"" : L" ") + arg;
        JsonReport report(VerbName(parsed.ok ? parsed.args.verb : FindVerb(args)), typed,
                          parsed.ok && parsed.args.dryRun);
        if (!output.Refusals().empty()) report.Refused(output.Refusals().front().code, output.Refusals().front().text);
        output.Json(report.Text(code));
    }
    return code;
}

int ConsoleProgramMain(int argc, wchar_t** argv) {
    auto out = StreamForHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    auto err = StreamForHandle(::GetStdHandle(STD_ERROR_HANDLE));
    ConsoleOutput output(*out, *err);
    if (argc <= 1) {
        std::wstring exe = ModuleFolder() + L"Kestrune.exe";
        STARTUPINFOW si{sizeof si};
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + exe + L"\"";
        if (base::FileExists(exe) &&
            ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
            return kExitDone;
        }
    }
    return Guarded(Args(argc, argv), output);
}

int WindowProgramMain() {
    // The runtime's own split (shell32's would load shell32 at every start).
    std::vector<std::wstring> args = Args(__argc, __wargv);

    auto valid = [](HANDLE h) { return h && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN; };
    HANDLE outHandle = ::GetStdHandle(STD_OUTPUT_HANDLE), errHandle = ::GetStdHandle(STD_ERROR_HANDLE);
    base::UniqueFile consoleOut;
    bool ownConsole = false;
    if (!valid(outHandle) && !valid(errHandle)) {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS)) ownConsole = ::AllocConsole();
        consoleOut.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
        outHandle = errHandle = consoleOut.get();
    }
    auto out = StreamForHandle(valid(outHandle) ? outHandle : errHandle);
    auto err = StreamForHandle(valid(errHandle) ? errHandle : outHandle);
    ConsoleOutput output(*out, *err);
    int code = Guarded(args, output);
    if (ownConsole) {
        // A console made for this run closes with the process: keep it
        // until it has been read.
        output.Text(L"按任意键关闭。Press any key to close.");
        base::UniqueFile in(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        INPUT_RECORD rec;
        DWORD n = 0;
        ::FlushConsoleInputBuffer(in.get());
        while (::ReadConsoleInputW(in.get(), &rec, 1, &n) && !(rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown)) {
        }
    }
    return code;
}

}  // namespace kc
