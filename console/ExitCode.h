#pragma once
// The exit codes a build script tests. Fixed: scripts depend on them.

namespace kc {

enum ExitCode : int {
    kExitDone = 0,        // everything asked for was done
    kExitFailed = 1,      // a compile or registry error
    kExitRefused = 2,     // bad arguments or an input the run refuses
    kExitUnanswered = 3,  // the run would have asked a question (no --yes)
    kExitStopped = 4,     // stopped by Ctrl+C / Ctrl+Break
};

}  // namespace kc
