#include "app/MainUnit.h"
// Placeholder: implemented with the job engine.
void TForm1::StopCompile(const std::wstring&) {}
void TForm1::StopInstall(const std::wstring&) {}
void TForm1::StopUnInstall(const std::wstring&) {}
void TForm1::DoStop(const std::wstring&) {}
void TForm1::RunOperation(const OperationProfile&) {}
JobOutcome TForm1::RunScriptJob(const OperationProfile&, int, const std::wstring&, const ReplaceList&, const ReplaceList&) { return JobOutcome::Done; }
void TForm1::DosCmdNewLine(TDosCommand*, const std::wstring&, TOutputType) {}
void TForm1::btn_CompileClick() {}
void TForm1::btn_installClick() {}
void TForm1::btn_uninstallClick() {}
void ClearJobFiles() {}
