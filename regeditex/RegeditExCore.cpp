#include "regeditex/RegeditExCore.h"
// Placeholder: implemented with the registry edit tool.
namespace regeditex {
std::vector<std::wstring> SplitArguments(const std::wstring&) { return {}; }
}  // namespace regeditex
