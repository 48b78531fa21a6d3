/*
 * Inert bodies: Execute starts no process, the splitter hands out no pieces, IsRunning stays false
 * and Execute2 returns 0 without waiting.
 */
#include "doscommand/DosCommand.h"
// Placeholder: implemented with the console component.
struct TDosCommand::Impl {};
void TLineSplitter::Feed(std::wstring_view, std::vector<Piece>&) {}
void TLineSplitter::Finish(std::vector<Piece>&) {}
TDosCommand::TDosCommand() : impl_(std::make_unique<Impl>()) {}
TDosCommand::~TDosCommand() = default;
void TDosCommand::Execute() {}
DWORD TDosCommand::Execute2() { return 0; }
void TDosCommand::Stop() {}
bool TDosCommand::IsRunning() const { return false; }
