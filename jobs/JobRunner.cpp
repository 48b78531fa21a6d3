// The frame every operation runs in, the per-version script job, stopping
// and the clean-up of job files.
#include "app/MainUnit.h"
#include "environment/DelphiVersionUnit.h"
#include "jobs/OperationProfile.h"
#include "jobs/ScriptJob.h"
#include "sourcetree/SourceTree.h"
#include "support/DirectoryExUnit.h"
#include "support/uCommon.h"
#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Text.h"

static const wchar_t kUnsafeDevPath[] =
    L"Dev的安装目录中含有批处理无法安全处理的字符（& | < > ^），请将Dev源代码移到不含这些字符的目录后再试！";
static const wchar_t kValueNotInCodePage[] =
    L"路径中含有当前系统代码页无法表示的字符，且没有可用的短文件名，无法生成批处理文件：";

// A job file may be in use for a moment after a stop: the registry edit
// tool that the ended script had just started is still finishing its call
// (which takes a few milliseconds, longer on a loaded machine).
static void DeleteJobFile(const std::wstring& file) {
    for (int attempt = 0; attempt < 80; ++attempt) {
        if (::DeleteFileW(file.c_str())) return;
        DWORD e = ::GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return;
        ::Sleep(25);
    }
}

void ClearJobFiles() {
    try {
        DirectoryEx::BackSlash(DevPath);
        for (const std::wstring* file : {&CompileBatFile, &InstallBatFile, &UnInstallBatFile, &RegeditExFile})
            if (!file->empty() && tk::FileExists(*file)) DeleteJobFile(*file);
        TCommonFunctions::KillProcess(DccExeName);
    } catch (...) {
    }
}

void TForm1::StopCompile(const std::wstring& str) {
    IsCompileStopped = true;
    DoStop(str);
}

void TForm1::StopInstall(const std::wstring& str) {
    IsInstallStopped = true;
    DoStop(str);
}

void TForm1::StopUnInstall(const std::wstring& str) {
    IsUnInstallStopped = true;
    DoStop(str);
}

void TForm1::DoStop(const std::wstring& str) {
    DosCmd.Stop();
    // A stopped compile leaves drive w: mapped.
    DosCmd.CommandLine = L"subst w: /d";
    DosCmd.Execute();
    TCommonFunctions::KillProcess(DccExeName);
    ShowMsg(str);
    Memo1.Add(str);
    try {
        ClearJobFiles();
    } catch (...) {
    }
    SetStatus(true);
}

// Refuses the job, before anything is written, with a message in the log
// and the status line; the operation then ends as a stop does.
static JobOutcome RefuseJob(TForm1& form, const OperationProfile& p, const std::wstring& message) {
    *p.stopFlag = true;
    form.ShowMsg(message);
    form.Memo1.Add(message);
    return JobOutcome::StoppedBeforeRun;
}

JobOutcome TForm1::RunScriptJob(const OperationProfile& p, int index, const std::wstring& version,
                                const ReplaceList& placeholders, const ReplaceList& rewrites) {
    const std::wstring header = std::wstring(p.headerPrefix) + version + L"版本,请稍候...";
    const std::wstring success = L"Dev 的" + version + p.successSuffix;

    CheckListBox1.SetItemIndex(index);
    ShowMsg(header);
    TCommonFunctions::Delay(2000);
    DirectoryEx::BackSlash(DevPath);

    std::wstring& slot = *p.scriptSlot;
    slot = TempDir + RandomScriptName(ScriptNameRandom()) + L".bat";
    JobFile = slot;
    const std::wstring scriptPath = JobFile;

    JobOutcome outcome = JobOutcome::Done;
    {
        tk::ScopeExit cleanUp([&] {
            ::DeleteFileW(scriptPath.c_str());
            if (JobProgressBar) {
                tk::ProgressBar* bar = JobProgressBar;
                JobProgressBar = nullptr;
                delete bar;
            }
        });

        tk::WriteFileBytes(JobFile, LoadResourceBytes(p.resource));
        std::string bytes;
        if (!tk::ReadFileBytes(JobFile, bytes)) throw tk::Exception(L"Cannot read file \"" + JobFile + L"\".");
        std::wstring text;
        for (const auto& line : tk::SplitLines(tk::ToWide(bytes, CP_ACP))) text += line + L"\r\n";
        text = FillScript(text, version, placeholders, rewrites, p.pathPlaceholders);
        tk::WriteFileBytes(JobFile, tk::FromWide(text, CP_ACP));

        ::SetCurrentDirectoryW(TempDir.c_str());
        // Quoted: a bare path with blanks would let Windows start another program.
        const std::wstring commandLine = L"\"" + JobFile + L"\"";
        Memo1.Add(header);
        CreateProgressBar();

        if (*p.stopFlag) {
            outcome = JobOutcome::StoppedBeforeRun;
        } else {
            DosCmd.CommandLine = commandLine;
            DosCmd.Execute2();
            DosCmd.Stop();
            if (*p.stopFlag) {
                outcome = JobOutcome::StoppedDuringRun;
            } else {
                Memo1.Add(success);
            }
        }
    }
    return outcome;
}

void TForm1::RunOperation(const OperationProfile& p) {
    tk::Button& button = this->*p.button;

    if (!CheckDevPathValid()) return;
    if (!IsChecked()) {
        CheckListBox1.SetFocus();
        return;
    }
    const bool stopRequest = button.Text() != p.idleCaption;
    if (!stopRequest && HasUnsafeBatchChars(DevPath)) {
        ShowMsg(kUnsafeDevPath);
        Memo1.Add(kUnsafeDevPath);
        return;
    }
    if (p.confirm && !p.confirm(*this)) return;
    ClearJobFiles();
    // On a stop click the tool is in place and in use by the running script.
    if (p.startStep && !stopRequest && !p.startStep(*this)) return;
    *p.stopFlag = false;
    if (stopRequest) {
        button.SetText(p.idleCaption);
        (this->*p.stop)(p.userStopMessage);
        return;
    }

    button.SetText(p.stopCaption);
    SetTag(p.tag);
    SetStatus(false);

    auto finish = [&] {
        DosCmd.Stop();
        SetStatus(true);
        if (button.Text() == p.stopCaption) button.SetText(p.idleCaption);
        if (!*p.stopFlag) {
            ShowMsg(p.completionMessage);
            (this->*p.focusAfter).SetFocus();
        }
        try {
            ClearJobFiles();
        } catch (...) {
        }
    };

    try {
        const int count = CheckListBox1.Count();
        for (int i = 0; i < count; ++i) {
            if (!CheckListBox1.Checked(i)) continue;
            const std::wstring version = tk::Trim(CheckListBox1.Item(i));
            ReplaceList placeholders, rewrites;
            PreCheck check = p.prepare(*this, i, version, placeholders, rewrites);
            if (check == PreCheck::Skip) continue;
            if (check == PreCheck::EndLoop) break;
            // Every value must reach the script's commands as exactly its text.
            bool refused = false;
            for (auto& [from, value] : placeholders) {
                std::wstring scriptValue;
                if (!ToScriptValue(value, CP_ACP, scriptValue)) {
                    RefuseJob(*this, p, kValueNotInCodePage + value);
                    refused = true;
                    break;
                }
                value = scriptValue;
            }
            if (refused) break;
            JobOutcome outcome = RunScriptJob(p, i, version, placeholders, rewrites);
            if (outcome != JobOutcome::Done) break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
