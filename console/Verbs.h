#pragma once
// The verbs of the command line over the domain: what the window's buttons
// do, with the same log lines and refusals, and an exit code.
#include "console/Arguments.h"
#include "console/ConsoleOutput.h"
#include "console/ExitCode.h"

#include <optional>

#include "sourcetree/SourceTree.h"

namespace kc {

// The suite folder of the command line: --suite, else the current folder;
// none (told) when it is not one.
std::optional<SuiteFolder> ValidSuite(const Arguments& args, ConsoleOutput& output);

// Runs a parsed command line whose names and files were checked; paths in
// `args` are full.
ExitCode RunVerb(const Arguments& args, ConsoleOutput& output);

}  // namespace kc
