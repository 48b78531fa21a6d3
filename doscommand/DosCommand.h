#pragma once
// TDosCommand: runs a command line in a new hidden console with its output
// redirected and delivers the output line by line on the UI thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TOutputType { otEntireLine, otBeginningOfLine };

class TDosCommand;
using TNewLineEvent = std::function<void(TDosCommand* Sender, const std::wstring& NewLine, TOutputType OutputType)>;

// Splits console output into lines. Pure: fed chunk by chunk (already decoded,
// NUL bytes dropped), it reports each whole line, and at the end of a chunk
// that stops inside a line, the beginning of that line. A CR LF split
// between two chunks counts as one line end.
class TLineSplitter {
public:
    struct Piece {
        std::wstring text;
        TOutputType type;
        bool operator==(const Piece&) const = default;
    };
    // Appends to `out` what `chunk` completes.
    void Feed(std::wstring_view chunk, std::vector<Piece>& out);
    // At the end of the output: the unfinished last line, if any.
    void Finish(std::vector<Piece>& out);

private:
    std::wstring partial_;
    bool lastWasCR_ = false;
};

class TDosCommand {
public:
    TDosCommand();
    ~TDosCommand();
    TDosCommand(const TDosCommand&) = delete;
    TDosCommand& operator=(const TDosCommand&) = delete;

    // Handed to the process start unchanged.
    std::wstring CommandLine;
    TNewLineEvent OnNewLine;

    // Settings the main window gives the component; the behaviour they ask
    // for (no time limits, hidden new console, nothing sent to the input)
    // is the only one this component has.
    bool InputToOutput = true;
    int MaxTimeAfterBeginning = 0;
    int MaxTimeAfterLastOutput = 0;

    // Starts a run and returns at once; a run in progress is stopped first.
    void Execute();
    // Execute, then waits, pumping window messages, until no run is in
    // progress. Returns the exit code of the last run (not used by callers).
    DWORD Execute2();
    // Detaches the run in progress: the component is idle at once; the
    // reader ends the process and cleans up.
    void Stop();
    bool IsRunning() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
