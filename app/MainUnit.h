#pragma once
// The main window TForm1 and the program-wide shared state. Everything here
// is touched on the UI thread only.
#include <string>
#include <vector>

#include "doscommand/DosCommand.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

// ---- Shared state -------------------------------------------------------
extern std::wstring DevPath;           // suite folder, ends in "\" when set
extern std::wstring TempDir;           // user's temporary folder, ends in "\"
extern std::wstring JobFile;           // the file the current job writes
extern std::wstring CompileBatFile;
extern std::wstring InstallBatFile;
extern std::wstring UnInstallBatFile;
extern std::wstring RegeditExFile;
extern bool IsStopWhenError;
extern bool IsDeleteBeforeCompile;
extern bool IsCompileStopped;
extern bool IsInstallStopped;
extern bool IsUnInstallStopped;
extern std::vector<std::wstring>* IdePathList;  // entry i: folder of item i's IDE
extern tk::ProgressBar* JobProgressBar;

inline const std::wstring DccExeName = L"DCC32.exe";
inline const std::wstring PlatformName = L"Win32";
inline const std::wstring LibraryDirName = L"Library";
// What the suite folder box shows while no suite folder is known.
inline const std::wstring DevPathPrompt = L"请选择Dev的安装目录...";

// ---- The operations' shared description (the operation profile) -------
struct OperationProfile;
enum class JobOutcome { Done, StoppedBeforeRun, StoppedDuringRun };
using ReplaceList = std::vector<std::pair<std::wstring, std::wstring>>;

class TForm1 : public tk::Form {
public:
    TForm1();
    // Creates the window and its controls, then runs FormCreate.
    void CreateForm();

    // Controls, in the window's tab order.
    tk::Label Label2, label1;
    tk::CheckListBox CheckListBox1;
    tk::Memo Memo1;
    tk::GroupBox GroupBox1;
    tk::Button btn_choosedir;
    tk::CheckBox chk_IsStopWhenerror;
    tk::Edit edt_devpath;
    tk::CheckBox chk_IsOnlyShowError;
    tk::Button btn_clear;
    tk::CheckBox chk_deletebeforecompile;
    tk::Button Button1;
    tk::Button Button2;
    tk::Panel Panel1;
    tk::Button btn_Compile, btn_install, btn_uninstall;
    tk::StatusBar StatusBar1;
    TDosCommand DosCmd;
    tk::SaveDialog SaveDialog1;

    // Operation state and status line.
    void SetTag(int tag);
    void SetStatus(bool tag);
    void ShowMsg(const std::wstring& str);
    void CreateProgressBar();
    bool IsChecked();
    int GetCheckedCount(int id);
    void LoadInit();

    // The window's own events.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();

    // Handlers.
    void Memo1DblClick();
    void Button1Click();
    void chk_IsStopWhenerrorClick();
    void chk_deletebeforecompileClick();
    void CheckListBox1DblClick();
    void Button2Click();
    void btn_choosedirClick();
    void btn_CompileClick();
    void btn_installClick();
    void btn_uninstallClick();
    void DosCmdNewLine(TDosCommand* Sender, const std::wstring& NewLine, TOutputType OutputType);

    // Source check.
    bool CheckDevSourcePaths();
    // True when the suite folder is valid; otherwise tells the user so, puts
    // the prompt back into the folder box and focuses the folder button.
    bool CheckDevPathValid();

    // Job engine.
    void StopCompile(const std::wstring& str);
    void StopInstall(const std::wstring& str);
    void StopUnInstall(const std::wstring& str);
    void DoStop(const std::wstring& str);
    void RunOperation(const OperationProfile& profile);
    JobOutcome RunScriptJob(const OperationProfile& profile, int index, const std::wstring& version,
                            const ReplaceList& placeholders, const ReplaceList& rewrites);
};

extern TForm1* Form1;

// Deletes the job files that exist and ends every running compiler.
void ClearJobFiles();
