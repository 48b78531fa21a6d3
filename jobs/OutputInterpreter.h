#pragma once
// How one console line of a job is read: error lines and progress markers.
#include <string>

struct LineReading {
    bool blank = false;      // nothing left after trimming
    std::wstring text;       // trimmed, as written
    std::wstring working;    // trimmed, ASCII letters in lower case
    // A message the compiler or a tool calls an error ("x.pas(12) Error:
    // E2003 ...", "Fatal: F1026 ...", "[dcc32 Error] ...", "RegeditEx
    // error: ...", xcopy's "File creation error - ..."), or the command
    // processor's report of a command it could not run. A name or path that
    // merely holds the word (a unit "cxErrorHintDemo") is none.
    bool isError = false;
    bool hasMarker = false;  // holds "position:"
    int marker = -1;         // the number after the marker, -1 when none forms
};

LineReading ReadConsoleLine(const std::wstring& line);

// What one output line of a job does.
struct LineAction {
    bool error = false;    // an error line
    bool stop = false;     // the operation stops (stop on error); the stop comes first
    std::wstring logLine;  // empty: nothing for the log
    int progress = -1;     // the bar's new position; -1: it stays
};

// Error lines go to the log, as written, with the operation's prefix and,
// with stop on error, stop it; a marker moves the bar (at `progress`, -1
// when none is shown) forward, never back, and no further than full.
// Nothing else reaches the log. `buildDriveFolder`: the folder the running
// script mapped to drive w: (ending in "\"), shown in place of "w:\" in
// the logged line; empty when the script maps none.
LineAction InterpretLine(const std::wstring& line, const std::wstring& errorPrefix, bool stopOnError, int progress,
                         const std::wstring& buildDriveFolder = {});

// The line with every path on drive w: ("w:\", at the start of a word)
// shown below `folder` (ending in "\") instead.
std::wstring ShowBuildDriveAs(const std::wstring& line, const std::wstring& folder);
