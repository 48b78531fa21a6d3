#pragma once
// How one console line of a job is read: error markers and progress markers.
#include <string>

struct LineReading {
    bool blank = false;      // nothing left after trimming
    std::wstring working;    // trimmed, ASCII letters in lower case
    // Holds "error", "fatal:", "错误" or "致命", or is the command
    // processor's report of a command it could not run.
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

// Error lines go to the log with the operation's prefix and, with stop on
// error, stop it; a marker moves the bar (at `progress`, -1 when none is
// shown) forward, never back, and no further than full. Nothing else
// reaches the log.
LineAction InterpretLine(const std::wstring& line, const std::wstring& errorPrefix, bool stopOnError, int progress);
