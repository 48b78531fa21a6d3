#pragma once
#include <string>

namespace kc {

// The usage, in Chinese and then in English, lines ended by "\n".
std::wstring HelpText();

}  // namespace kc
