#pragma once
// Where the console front end writes, and how.
//
// - Each line goes to one stream. Standard output carries the results and
//   the progress: the log's lines, the lines that stand in for the window's
//   message boxes, the summary. Standard error carries errors and warnings.
//   "--log FILE" gets the lines of both, UTF-8 (no byte-order mark), CR LF.
// - The progress ("[57/250] d12 32位") is one line that rewrites itself on
//   a console; redirected, a build runner gets at most one such line every
//   kProgressLineEveryMs, enough to see that the run is alive (and, being
//   a line printed, a line of the log files too).
// - On a console, text goes out as UTF-16 (WriteConsoleW), so every
//   character shows as the console's font allows. Redirected, a stream is
//   bytes of one encoding from its first line to its last: the console's
//   output code page (with no console: the OEM code page a console would
//   start with), or UTF-8 with --utf8. A character the code page cannot
//   hold is written as "<U+XXXX>", so the line stays readable and says
//   what stood there.
// - Once the log file is open, the lines of standard error go into it too,
//   so that it says why a run was refused or stopped.
// - How much is printed: -q (Quiet) prints the lines that matter (errors,
//   questions, the outcome) and no progress; -v (Verbose) prints the
//   details too (every line the compiler writes). The log files get every
//   line of the run but the details, which they get when they are printed.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "base/UniqueHandle.h"

class OperationLog;

namespace kc {

enum class Verbosity { Quiet, Normal, Verbose };

// What a log line is to the reader of a run.
enum class Weight {
    Key,     // an error, a question, the outcome: always printed
    Normal,  // the steps of the run: not with -q
    Detail,  // what the compiler writes: only with -v
};

// One output handle: a real console takes text, anything else takes bytes.
class Stream {
public:
    virtual ~Stream() = default;
    virtual bool IsConsole() const = 0;
    virtual void WriteText(std::wstring_view text) = 0;   // consoles
    virtual void WriteBytes(std::string_view bytes) = 0;  // everything else
    // Consoles: blanks the cursor's line and puts the cursor at its start.
    virtual void ClearLine() {}
    // Consoles: the columns of a line.
    virtual int Columns() const { return 80; }
};

// A stream over a handle that the caller keeps open; a missing handle takes
// everything and writes nothing.
std::unique_ptr<Stream> StreamForHandle(HANDLE handle);

// The code page of redirected output (see above).
UINT RedirectedCodePage();
// One line's bytes for a redirected stream in `codePage`.
std::string EncodeLine(std::wstring_view line, UINT codePage);
// Console cells the text takes (East Asian wide characters take two).
int DisplayWidth(std::wstring_view text);

// Redirected, a progress line at most this often.
inline constexpr ULONGLONG kProgressLineEveryMs = 30000;

// A refusal's stable code and its text (Chinese, then English).
struct Refusal {
    std::wstring code;  // "K205"
    std::wstring text;
};

class ConsoleOutput {
public:
    ConsoleOutput(Stream& out, Stream& err, UINT codePage = RedirectedCodePage());
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // The encoding of redirected output, before the first line.
    void UseCodePage(UINT codePage) { codePage_ = codePage; }

    // Opens (or creates) the log file; false with the system's reason. What
    // it held stays until the run begins (CommitLog): a run refused before
    // that only adds its lines at the end (EndLog).
    bool OpenLog(const std::wstring& path, std::wstring& reason);
    // The run begins to change things: the log file is emptied and takes
    // the lines so far, and from then on each line at once.
    void CommitLog();
    // The run's end: one that never began and was refused adds its lines to
    // what the file held; any other empties it first (CommitLog).
    void EndLog(bool refused);
    // A line of the log file could not be written (said once on standard
    // error, with the system's reason).
    bool LogFailed() const { return logFailed_; }

    // With --json standard output carries the document alone: the log's
    // lines go to standard error (and the log files).
    void SetLinesToError(bool toError) { linesToError_ = toError; }
    void Json(std::wstring_view document);   // standard output only
    bool JsonWritten() const { return jsonWritten_; }
    // A refusal on standard error, "Kestrune: error K205: <text>", its code
    // stable for scripts; the first is kept for the document.
    void Refuse(const std::wstring& code, std::wstring_view text);
    const std::vector<Refusal>& Refusals() const { return refusals_; }
    // The time in milliseconds; the tests set their own.
    void SetClock(std::function<ULONGLONG()> clock) {
        clock_ = std::move(clock);
        lastProgressLine_ = clock_();
    }
    ULONGLONG Now() const { return clock_(); }

    void SetVerbosity(Verbosity verbosity) { verbosity_ = verbosity; }
    // The run's log kept in the Logs folder gets the lines too (those of
    // standard error as well); nullptr: no more.
    void KeepIn(OperationLog* log) { kept_ = log; }
    // The log: standard output and the log files.
    void Line(std::wstring_view line, Weight weight = Weight::Normal);
    void Error(std::wstring_view line);      // standard error (and the log files)
    void Text(std::wstring_view text);       // standard output only, lines ended by "\n" (the help)
    void Progress(std::wstring_view text);   // standard output, see above
    void EndProgress();                      // a console's progress line goes away

private:
    void Write(Stream& s, std::wstring_view line);
    void WriteLog(std::wstring_view line);
    void WriteLogBytes(const std::string& bytes);
    void HideProgress();
    void ShowProgress();
    Stream& ProgressStream() { return linesToError_ ? err_ : out_; }

    Stream& out_;
    Stream& err_;
    UINT codePage_;
    base::UniqueFile log_;
    std::wstring logPath_;
    bool logCommitted_ = false;
    std::string logPending_;  // the lines before CommitLog
    bool logFailed_ = false;
    OperationLog* kept_ = nullptr;
    Verbosity verbosity_ = Verbosity::Normal;
    std::wstring progress_;  // the text of the progress line, empty when none
    bool progressShown_ = false;
    bool linesToError_ = false;
    bool jsonWritten_ = false;
    std::vector<Refusal> refusals_;
    std::function<ULONGLONG()> clock_;
    ULONGLONG lastProgressLine_ = 0;
};

}  // namespace kc
