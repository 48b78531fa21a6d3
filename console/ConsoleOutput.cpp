#include "console/ConsoleOutput.h"

#include <utility>

#include <cstdio>

#include "base/Text.h"
#include "keptstate/OperationLog.h"

namespace kc {

namespace {

class ConsoleStream : public Stream {
public:
    explicit ConsoleStream(HANDLE h) : h_(h) {}
    bool IsConsole() const override { return true; }
    void WriteText(std::wstring_view text) override {
        DWORD n = 0;
        ::WriteConsoleW(h_, text.data(), (DWORD)text.size(), &n, nullptr);
    }
    void WriteBytes(std::string_view bytes) override { WriteText(base::ToWide(bytes, CP_UTF8)); }
    void ClearLine() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!::GetConsoleScreenBufferInfo(h_, &info)) {
            WriteText(L"\r");
            return;
        }
        COORD start{0, info.dwCursorPosition.Y};
        DWORD n = 0;
        ::FillConsoleOutputCharacterW(h_, L' ', info.dwSize.X, start, &n);
        ::SetConsoleCursorPosition(h_, start);
    }
    int Columns() const override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        return ::GetConsoleScreenBufferInfo(h_, &info) && info.dwSize.X > 0 ? info.dwSize.X : 80;
    }

private:
    HANDLE h_;
};

class ByteStream : public Stream {
public:
    explicit ByteStream(HANDLE h) : h_(h) {}
    bool IsConsole() const override { return false; }
    void WriteText(std::wstring_view text) override { WriteBytes(base::FromWide(text, CP_UTF8)); }
    void WriteBytes(std::string_view bytes) override {
        if (!h_) return;
        // A pipe may take a write in parts.
        while (!bytes.empty()) {
            DWORD n = 0;
            if (!::WriteFile(h_, bytes.data(), (DWORD)bytes.size(), &n, nullptr) || n == 0) return;
            bytes.remove_prefix(n);
        }
    }

private:
    HANDLE h_;
};

// Characters that fill two console cells: U+4E2D falls in 0x2E80 to 0xA4CF, so it counts 2.
bool IsWide(wchar_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

std::unique_ptr<Stream> StreamForHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    DWORD mode = 0;
    // GetConsoleMode succeeds for console handles only, so a file or pipe becomes a ByteStream.
    if (handle && ::GetConsoleMode(handle, &mode)) return std::make_unique<ConsoleStream>(handle);
    return std::make_unique<ByteStream>(handle);
}

UINT RedirectedCodePage() {
    // Zero when the process has no console; the system's OEM code page stands in.
    UINT cp = ::GetConsoleOutputCP();
    return cp ? cp : ::GetOEMCP();
}

std::string EncodeLine(std::wstring_view line, UINT codePage) {
    if (codePage == CP_UTF8) return base::FromWide(line, CP_UTF8);
    bool lossy = false;
    std::string bytes = base::FromWide(line, codePage, &lossy);
    if (!lossy) return bytes;
    // Character by character (a surrogate pair is one), each that does not
    // fit named by its code point.
    bytes.clear();
    for (size_t i = 0; i < line.size();) {
        size_t n = IS_HIGH_SURROGATE(line[i]) && i + 1 < line.size() && IS_LOW_SURROGATE(line[i + 1]) ? 2 : 1;
        std::wstring_view c = line.substr(i, n);
        std::string one = base::FromWide(c, codePage, &lossy);
        if (lossy) {
            unsigned point = n == 2 ? 0x10000u + ((c[0] - 0xD800u) << 10) + (c[1] - 0xDC00u) : (unsigned)c[0];
            char name[16];
            std::snprintf(name, sizeof name, "<U+%04X>", point);
            one = name;
        }
        bytes += one;
        i += n;
    }
    return bytes;
}

int DisplayWidth(std::wstring_view text) {
    int w = 0;
    for (wchar_t c : text) w += IsWide(c) ? 2 : 1;
    return w;
}

ConsoleOutput::ConsoleOutput(Stream& out, Stream& err, UINT codePage)
    : out_(out), err_(err), codePage_(codePage), clock_([] { return ::GetTickCount64(); }) {
    lastProgressLine_ = clock_();
}

ConsoleOutput::~ConsoleOutput() {
    try {
        EndLog(false);
    } catch (...) {
        // Nothing is left to tell it to.
    }
}

bool ConsoleOutput::OpenLog(const std::wstring& path, std::wstring& reason) {
    EndLog(false);
    // Opened, not emptied: a refused run leaves what the file held.
    base::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        reason = base::SystemErrorText(::GetLastError());
        return false;
    }
    log_ = std::move(f);
    logPath_ = path;
    logCommitted_ = false;
    logPending_.clear();
    logFailed_ = false;
    return true;
}

void ConsoleOutput::CommitLog() {
    if (!log_ || logCommitted_) return;
    logCommitted_ = true;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(log_.get(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(log_.get())) {
        // Written over from its start all the same; the old end may stay.
        ::SetFilePointerEx(log_.get(), start, nullptr, FILE_BEGIN);
    }
    WriteLogBytes(std::exchange(logPending_, {}));
}

void ConsoleOutput::EndLog(bool refused) {
    if (!log_) return;
    if (!logCommitted_ && refused) {
        // After what the file held, on a line of its own.
        LARGE_INTEGER last{}, none{};
        last.QuadPart = -1;
        char end = '\n';
        DWORD n = 0;
        if (::SetFilePointerEx(log_.get(), last, nullptr, FILE_END)) ::ReadFile(log_.get(), &end, 1, &n, nullptr);
        ::SetFilePointerEx(log_.get(), none, nullptr, FILE_END);
        if (n == 1 && end != '\n') logPending_.insert(0, "\r\n");
        logCommitted_ = true;
        WriteLogBytes(std::exchange(logPending_, {}));
    } else {
        CommitLog();
    }
    log_.reset();
}

void ConsoleOutput::WriteLogBytes(const std::string& bytes) {
    if (!log_ || bytes.empty() || logFailed_) return;
    DWORD n = 0;
    const BOOL ok = ::WriteFile(log_.get(), bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    if (ok && n == bytes.size()) return;
    // A write cut short is a full disk; a failed one says why itself.
    const DWORD code = ok ? (DWORD)ERROR_DISK_FULL : ::GetLastError();
    logFailed_ = true;
    const std::wstring line = L"错误：无法写入日志文件\u201c" + logPath_ + L"\u201d：" + base::SystemErrorText(code) +
                              L" error: cannot write the log file \"" + logPath_ + L"\".";
    HideProgress();
    Write(err_, line);
    ShowProgress();
}

void ConsoleOutput::Write(Stream& s, std::wstring_view line) {
    std::wstring text(line);
    text += L"\r\n";
    if (s.IsConsole())
        s.WriteText(text);
    else
        s.WriteBytes(EncodeLine(text, codePage_));
}

void ConsoleOutput::Json(std::wstring_view document) {
    jsonWritten_ = true;
    HideProgress();
    for (const auto& line : base::SplitLines(document)) Write(out_, line);
    ShowProgress();
}

void ConsoleOutput::WriteLog(std::wstring_view line) {
    if (kept_) kept_->Add(std::wstring(line));
    if (!log_) return;
    std::string bytes = base::FromWide(std::wstring(line) + L"\r\n", CP_UTF8);
    if (logCommitted_)
        WriteLogBytes(bytes);
    else
        logPending_ += bytes;
}

void ConsoleOutput::Line(std::wstring_view line, Weight weight) {
    const bool printed = weight == Weight::Key || (weight == Weight::Normal && verbosity_ != Verbosity::Quiet) ||
                         (weight == Weight::Detail && verbosity_ == Verbosity::Verbose);
    // An unprinted detail is dropped from the log as well, while a normal line silenced by Quiet
    // is still logged.
    if (!printed && weight == Weight::Detail) return;
    HideProgress();
    if (printed) Write(linesToError_ ? err_ : out_, line);
    WriteLog(line);
    ShowProgress();
}

void ConsoleOutput::Refuse(const std::wstring& code, std::wstring_view text) {
    std::wstring_view body = text;
    if (body.starts_with(L"错误：")) body.remove_prefix(3);
    refusals_.push_back({code, std::wstring(body)});
    Error(L"Kestrune: error " + code + L": " + std::wstring(body));
}

void ConsoleOutput::Error(std::wstring_view line) {
    HideProgress();
    Write(err_, line);
    WriteLog(line);
    ShowProgress();
}

void ConsoleOutput::Text(std::wstring_view text) {
    HideProgress();
    for (const auto& line : base::SplitLines(text)) Write(out_, line);
    ShowProgress();
}

void ConsoleOutput::Progress(std::wstring_view text) {
    if (verbosity_ == Verbosity::Quiet) return;
    Stream& s = ProgressStream();
    if (!s.IsConsole()) {
        // No stream of progress lines in a build log: one now and then.
        const ULONGLONG now = clock_();
        if (text == progress_ || now - lastProgressLine_ < kProgressLineEveryMs) return;
        progress_ = text;
        lastProgressLine_ = now;
        Write(s, progress_);
        WriteLog(progress_);  // a line printed, so a line of the log
        return;
    }
    if (text == progress_ && progressShown_) return;
    progress_ = text;
    HideProgress();
    ShowProgress();
}

void ConsoleOutput::EndProgress() {
    HideProgress();
    // Cleared as well as hidden, or the next line printed would bring it back.
    progress_.clear();
}

void ConsoleOutput::HideProgress() {
    if (!progressShown_) return;
    ProgressStream().ClearLine();
    progressShown_ = false;
}

void ConsoleOutput::ShowProgress() {
    Stream& s = ProgressStream();
    if (progress_.empty() || !s.IsConsole()) return;
    // Shorter than the line, or the console wraps it and the next rewrite
    // leaves the first part behind.
    std::wstring shown;
    int room = s.Columns() - 1, width = 0;
    for (wchar_t c : progress_) {
        int w = DisplayWidth(std::wstring_view(&c, 1));
        if (width + w > room) break;
        shown += c;
        width += w;
    }
    s.WriteText(shown);
    progressShown_ = true;
}

}  // namespace kc
