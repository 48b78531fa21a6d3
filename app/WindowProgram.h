#pragma once
// Kestrune.exe without arguments: the window, one per session.

// Returns the program's exit code once the window has gone (or was never
// shown: another Kestrune runs, no IDE was found, Cancel at the start).
int RunWindowProgram();
