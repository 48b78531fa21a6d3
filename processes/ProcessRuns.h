#pragma once
// Command lines run in hidden consoles, their output handed line by line
// to the UI thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A whole line, or the beginning of one whose rest has not come yet.
enum class LinePart { Whole, Beginning };

// Splits console output into lines. Pure: fed chunk by chunk, it reports
// each whole line, and at the end of a chunk that stops inside a line, the
// beginning of that line. CR LF, a lone CR and a lone LF each end a line; a
// CR LF split between two chunks counts as one line end.
class LineSplitter {
public:
    struct Piece {
        std::wstring text;
        LinePart type;
        bool operator==(const Piece&) const = default;
    };

    // `codePage` decodes what FeedBytes gets.
    explicit LineSplitter(UINT codePage = CP_ACP) : codePage_(codePage) {}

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

// A set of command lines, each run in a new hidden console (or none) with its output
// redirected; their lines and their ends are handed to the UI thread, each
// with the run it belongs to. Any number run at once. Every run is held by
// a job object that ends what it started with it, and ends it all when the
// set (or the whole program) goes away, so that nothing of a run outlives
// the program.
class ProcessRuns {
public:
    using RunId = unsigned;  // 0: no run
    using LineHandler = std::function<void(RunId run, const std::wstring& line, LinePart part)>;
    using EndHandler = std::function<void(RunId run, DWORD exitCode)>;
    using NotStartedHandler = std::function<void(RunId run)>;

    ProcessRuns();
    ~ProcessRuns();
    ProcessRuns(const ProcessRuns&) = delete;
    ProcessRuns& operator=(const ProcessRuns&) = delete;

    // Each line of a run, in order; then its end, after its last line. A
    // run that was stopped sends neither any more.
    LineHandler OnLine;
    EndHandler OnEnded;
    // In place of any line or end: a run whose process could not start (the
    // caller says so in its own words).
    NotStartedHandler OnNotStarted;

    // Starts a run and returns at once: the process is made on the run's
    // own thread, so that the caller does not wait for it; a run that cannot
    // start reports through OnNotStarted. The command line is handed to the
    // process start as it stands; only a bare path of an existing file that
    // contains blanks is put in quotes, so that no other program along that
    // path can stand in for it. `folder`: where it starts; empty: the
    // program's current folder. An empty command line starts nothing (0).
    // Without `ownConsole` a program that needs no console (and starts no
    // console program) runs without one, which saves making a console for
    // each run.
    RunId StartInBackground(const std::wstring& commandLine, const std::wstring& folder = {}, bool ownConsole = true);
    // Lets go of a run: it is over at once; its process and everything it
    // started are ended and the reader cleans up after itself.
    void Stop(RunId run);
    void StopAll();
    bool IsRunning(RunId run) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
