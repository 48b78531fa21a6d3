#pragma once
// The verbs of the command line over the domain: what the window's buttons
// do, with the same log lines and refusals, and an exit code.
#include "console/Arguments.h"
#include "console/ConsoleOutput.h"
#include "console/ExitCode.h"

namespace kc {

// Runs a parsed command line whose names and files were checked; paths in
// `args` are full.
ExitCode RunVerb(const Arguments& args, ConsoleOutput& output);

}  // namespace kc
