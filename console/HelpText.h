#pragma once
#include <string>

#include "console/Arguments.h"

namespace kc {

// The usage, in Chinese and then in English, lines ended by "\n".
std::wstring HelpText();
// One verb's usage: what it does, its options and an example, in Chinese
// and then in English ("Kestrune help compile", "Kestrune compile --help").
std::wstring VerbHelpText(Verb verb);
// The verbs (or the one verb) with their usage and options, as JSON: help --json.
std::wstring HelpJson(Verb verb);
// What --version prints: the About box's facts, one a line.
std::wstring VersionText();

}  // namespace kc
