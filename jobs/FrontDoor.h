#pragma once
// What both front ends pass through around an operation, written once: the
// note of a run that was cut short and the run's end (its header is
// facts::RunHeader, the guard against a running IDE environment's
// FindRunningIdes and EndRunningIdes). The session's lock is keptstate/SessionLock:
// the window holds it for its life, the command line for a run that writes
// (a dry run writes nothing and takes none). The window asks where the
// command line follows its options; the rules are these.
#include <windows.h>

#include <string>
#include <vector>


namespace frontdoor {

// The note an earlier run left when it was cut short, as the lines to show
// (none when there is none). Taken: call it only while the session's lock
// is held, so that the note is no other run's.
std::vector<std::wstring> TakeCutShortNote();

// The last lines of a run's log: when it ended and how long it took.
std::wstring RunEndLine(const SYSTEMTIME& localEnd, ULONGLONG milliseconds);

}  // namespace frontdoor
