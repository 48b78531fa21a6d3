#pragma once
// How one console line of a job is read: error markers and progress markers.
#include <string>

struct LineReading {
    bool blank = false;      // nothing left after trimming
    std::wstring working;    // trimmed, ASCII letters in lower case
    bool isError = false;    // holds "error", "fatal:", "错误" or "致命"
    bool hasMarker = false;  // holds "position:"
    int marker = -1;         // the number after the marker, -1 when none forms
};

LineReading ReadConsoleLine(const std::wstring& line);

// Per operation code (Tag 1..3): the log prefix and the stop message.
const wchar_t* ErrorPrefixFor(int tag);
const wchar_t* ErrorStopMessageFor(int tag);
