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

// Splits console output into lines. Pure: fed chunk by chunk, it reports
// each whole line, and at the end of a chunk that stops inside a line, the
// beginning of that line. CR LF, a lone CR and a lone LF each end a line; a
// CR LF split between two chunks counts as one line end.
class TLineSplitter {
public:
    struct Piece {
        std::wstring text;
        TOutputType type;
        bool operator==(const Piece&) const = default;
    };

    // `codePage` decodes what FeedBytes gets.
    explicit TLineSplitter(UINT codePage = CP_ACP) : codePage_(codePage) {}

    // Appends to `out` what `chunk` (already decoded) completes, then the
    // beginning of an unfinished line.
    void Feed(std::wstring_view chunk, std::vector<Piece>& out);
    // The same for raw output bytes: NUL bytes are dropped, the rest is
    // decoded in the code page. A character cut at the end of the chunk is
    // kept back for the next one. With `deliverPartial` false the beginning
    // of an unfinished line is held back too (more output is on its way);
    // DeliverPartial hands it out later.
    void FeedBytes(std::string_view bytes, std::vector<Piece>& out, bool deliverPartial = true);
    // The beginning of the unfinished line, unless it went out already as
    // it stands.
    void DeliverPartial(std::vector<Piece>& out);
    // True while DeliverPartial would hand something out.
    bool PartialPending() const { return !partial_.empty() && !partialDelivered_; }
    // At the end of the output: the unfinished last line, if it has not
    // gone out as it stands. The splitter is empty afterwards.
    void Finish(std::vector<Piece>& out);

private:
    void Split(std::wstring_view chunk, std::vector<Piece>& out);

    UINT codePage_;
    std::string heldBytes_;  // the start of a character cut by the end of a chunk
    std::wstring partial_;
    bool partialDelivered_ = false;
    bool lastWasCR_ = false;
};

class TDosCommand {
public:
    TDosCommand();
    ~TDosCommand();
    TDosCommand(const TDosCommand&) = delete;
    TDosCommand& operator=(const TDosCommand&) = delete;

    // Handed to the process start as it stands; only a bare path of an
    // existing file that contains blanks is put in quotes, so that no other
    // program along that path can stand in for it.
    std::wstring CommandLine;
    // The folder the command starts in; empty: the program's current folder.
    std::wstring WorkingDirectory;
    TNewLineEvent OnNewLine;

    // Settings the main window gives the component; the behaviour they ask
    // for (no time limits, hidden new console, nothing sent to the input)
    // is the only one this component has.
    bool InputToOutput = true;
    int MaxTimeAfterBeginning = 0;
    int MaxTimeAfterLastOutput = 0;

    // Starts a run and returns at once; a run in progress is stopped first.
    // An empty command line does nothing.
    void Execute();
    // Execute, then waits, pumping window messages, until no run is in
    // progress. Returns the exit code of the last run that ended by itself
    // (not used by callers).
    DWORD Execute2();
    // Detaches the run in progress: the component is idle at once; the
    // started process is ended and the reader cleans up after itself.
    void Stop();
    bool IsRunning() const;
    // The started process of the run in progress, 0 when idle.
    DWORD ProcessId() const;

    // How a start failure reaches the user; tests replace it.
    static void (*ShowStartError)(const std::wstring& message);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
