#include "sourcetree/SourceTree.h"
#include "app/MainUnit.h"
// Placeholder: implemented with the source tree work.
const std::array<const wchar_t*, 28> SuiteFolders = {};
bool IsDevPathValid() { return false; }
std::wstring FindCxVerInc() { return {}; }
bool CopyToAllSources(const std::wstring&) { return true; }
std::wstring BrowseFolder(const std::wstring&, const std::wstring&) { return {}; }
bool TForm1::CheckDevSourcePaths() { return false; }
void TForm1::Button2Click() {}
void TForm1::btn_choosedirClick() {}
