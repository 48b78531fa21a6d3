#pragma once
// The main window: the version list, the log, the options, the three
// operation buttons and the status line. It owns the program's state (the
// suite folder, the IDEs found, the options, the job engine) and shows what
// the engine reports.
#include <string>
#include <vector>

#include "environment/IdeDiscovery.h"
#include "app/WindowEvents.h"
#include "jobs/JobEngine.h"
#include "jobs/OperationLogEvents.h"
#include "jobs/RunSummary.h"
#include "sourcetree/SourceTree.h"
#include "keptstate/KeptSettings.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

// What the suite folder box shows while no suite folder is known.
inline const std::wstring SuiteFolderPrompt = L"请选择Dev的安装目录...";

class MainWindow : public tk::Form {
public:
    MainWindow();
    ~MainWindow() override;

    // Creates the window and its controls, then looks at the machine: the
    // running-IDE question, the options, the suite folder and the IDEs
    // found. False when the program is to end before the window shows (no
    // IDE found, or Cancel at the running-IDE question).
    bool Create();
    // Keeps where the window is and its size for the next start.
    void KeepPlace();

    // Controls, in the window's tab order.
    tk::Label logLabel, versionsLabel;
    tk::CheckListBox versionList;
    tk::Memo log;
    tk::GroupBox optionsGroup;
    tk::Button chooseFolderButton;
    tk::CheckBox stopOnErrorCheck;
    tk::Edit suiteFolderEdit;
    tk::CheckBox onlyErrorsCheck;
    tk::Button clearLogButton;
    tk::CheckBox deleteOutputCheck;
    tk::CheckBox win64Check;
    tk::CheckBox cppBuilderCheck;
    tk::CheckBox debugDcuCheck;
    tk::Button saveLogButton;
    tk::Button checkSourcesButton;
    tk::Panel operationsPanel;
    tk::Button compileButton, installButton, uninstallButton;
    tk::StatusBar statusBar;
    tk::SaveDialog saveLogDialog;

    // The status line's first panel.
    void ShowStatus(const std::wstring& text);

    const SuiteFolder& Suite() const { return suite_; }
    const JobOptions& Options() const { return options_; }
    const std::vector<InstalledIde>& Ides() const { return ides_; }
    JobEngine& Engine() { return engine_; }

    // Handlers.
    void ClearLog();
    void SaveLog();
    void OptionsChanged();
    // A tick of an option by the user: followed, and kept for the next start.
    void OptionTicked();
    void LaunchSelectedIde();
    void CheckSources();
    void ChooseSuiteFolder();
    void OperationClicked(OperationKind kind);
    // The system menu's About: the same facts as "Kestrune --version".
    void ShowAbout();

private:
    void CreateControls();
    bool LookAtMachine();
    void InitOptionsAndSuiteFolder();
    // Away from a suite folder: the options kept last time, and the kept
    // folder while it is still a suite folder (one that is not is dropped).
    void OfferKeptSettings();
    // The C++Builder option is for the IDEs that have C++Builder: not
    // offered when none of the IDEs found has it.
    void OfferCppBuilder();
    // True when the suite folder is valid; otherwise tells the user so, puts
    // the prompt back into the folder box and focuses the folder button.
    bool EnsureSuiteFolderValid();
    std::vector<SelectedIde> SelectedIdes();
    // False (said in the status bar) when an IDE runs and is not to be ended.
    bool IdeGuardPasses(const Operation& operation, const std::vector<SelectedIde>& ticked);

    SuiteFolder suite_;
    std::vector<InstalledIde> ides_;  // item i of the version list is ides_[i]
    JobOptions options_;
    KeptSettingsStore keptSettings_;
    WindowEvents events_;
    // Between the engine and the window's events: each run's log also goes
    // into its file.
    OperationLogEvents loggedEvents_;
    // Before them: each run's summary lines end its log.
    SummaryEvents summaryEvents_;
    JobEngine engine_;
};
