#include "processes/ProcessRuns.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

// How it works: every run owns its process, the read end of its output
// pipe and a reader thread. The reader splits the output into lines and
// hands each batch to the UI thread with SendMessage to a message-only
// window, so it waits until OnLine has dealt with them. The UI side knows
// the runs in progress; a line or an end message of any other run is
// dropped. Stop just lets go of the run: the reader sees that, ends the
// process, and the last owner of the run closes its handles. Each run's job
// object ends its processes when its last handle closes: when the run is
// over, and when the program is (however it ends). A run started in the
// background makes its process on its reader thread: under Wine a process
// start holds its caller for tens of milliseconds, and the UI thread would
// otherwise be what limits how many compilers keep running.

namespace {

constexpr DWORD kPipeSize = 64 * 1024;
// How long the beginning of a line waits for its rest before it goes out.
constexpr DWORD kPartialGrace = 50;
// Lines per hand-over at most, so that the window stays responsive.
constexpr size_t kMaxBatch = 1000;
constexpr wchar_t kSinkClass[] = L"KestruneConsoleRunsSink";

UINT LinesMessage() {
    static const UINT m = ::RegisterWindowMessageW(L"Kestrune.ProcessRuns.Lines");
    return m;
}
UINT EndedMessage() {
    static const UINT m = ::RegisterWindowMessageW(L"Kestrune.ProcessRuns.Ended");
    return m;
}
UINT NotStartedMessage() {
    static const UINT m = ::RegisterWindowMessageW(L"Kestrune.ProcessRuns.NotStarted");
    return m;
}

[[noreturn]] void ThrowLastError() { throw base::Exception(base::SystemErrorText(::GetLastError())); }

bool StillRunning(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// A bare path with blanks would let CreateProcess try "C:\Program.exe" and
// the like before the file meant; quoted, it names only that file. Anything
// else (a program with arguments, a line already quoted) stays as it is.
std::wstring ProcessCommandLine(const std::wstring& commandLine) {
    if (commandLine.find(L'"') != std::wstring::npos) return commandLine;
    if (commandLine.find_first_of(L" \t") == std::wstring::npos) return commandLine;
    DWORD attrs = ::GetFileAttributesW(commandLine.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return commandLine;
    return L"\"" + commandLine + L"\"";
}

}  // namespace

namespace runs {

struct Run {
    DWORD serial = 0;
    HWND sink = nullptr;
    std::wstring commandLine;  // as given
    std::wstring folder;
    bool ownConsole = true;
    // The child's ends of its pipes, until its process has them.
    base::UniqueFile outputWrite;
    base::UniqueHandle inputRead;
    // The process and its job are made on either thread and ended from
    // either: they change under the lock.
    std::mutex lock;
    base::UniqueHandle process;
    // The process and everything it starts, so that a stop ends them all: a
    // child left running (the registry edit tool) would go on writing and
    // keep its file in use.
    base::UniqueHandle job;
    base::UniqueFile output;      // read end, overlapped
    base::UniqueHandle input;     // write end of the standard input; nothing is sent
    base::UniqueHandle stopEvent;  // set when the run is let go
    base::UniqueHandle readEvent;
    std::atomic<bool> detached{false};

    bool Launch();
    void Read();
    void EndAll();
    void Deliver(std::vector<LineSplitter::Piece>& pieces);
    void End();
};

// Ends the process and, where the job holds them, all it started.
void Run::EndAll() {
    std::lock_guard<std::mutex> hold(lock);
    if (job) ::TerminateJobObject(job.get(), 0);
    if (process && StillRunning(process.get())) ::TerminateProcess(process.get(), 0);
}

// Makes the process, suspended until it is in its job; false when it cannot
// start. A run let go meanwhile is ended before it can run a thing.
bool Run::Launch() {
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = inputRead.get();
    si.StartupInfo.hStdOutput = outputWrite.get();
    si.StartupInfo.hStdError = outputWrite.get();

    // The child inherits these two handles and nothing else of ours.
    HANDLE inherited[2] = {inputRead.get(), outputWrite.get()};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::string listBuffer(listSize, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    DWORD flags = (ownConsole ? CREATE_NEW_CONSOLE : DETACHED_PROCESS) | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED;
    bool haveList = listSize > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &listSize);
    base::ScopeExit freeList([&] {
        if (haveList) ::DeleteProcThreadAttributeList(list);
    });
    if (haveList &&
        ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited), nullptr,
                                    nullptr)) {
        si.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    // Started suspended, so that it is in the job before it can start
    // anything. The job ends everything in it when its last handle closes:
    // a killed Kestrune leaves no script or compiler running.
    base::UniqueHandle newJob(::CreateJobObjectW(nullptr, nullptr));
    if (newJob) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(newJob.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }

    std::wstring line = ProcessCommandLine(commandLine);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi))
        return false;
    base::UniqueHandle thread(pi.hThread);
    {
        std::lock_guard<std::mutex> hold(lock);
        process.reset(pi.hProcess);
        // Where jobs cannot nest, a stop ends the process alone.
        if (newJob && ::AssignProcessToJobObject(newJob.get(), pi.hProcess)) job = std::move(newJob);
        if (detached)
            ::TerminateProcess(pi.hProcess, 0);
        else
            ::ResumeThread(pi.hThread);
    }
    // Only the child holds the write end now, so the pipe breaks when it
    // and whatever it started are gone.
    outputWrite.reset();
    inputRead.reset();
    return true;
}

// Hands a batch to the UI thread and waits until it has been handled.
void Run::Deliver(std::vector<LineSplitter::Piece>& pieces) {
    if (!pieces.empty() && !detached) ::SendMessageW(sink, LinesMessage(), serial, (LPARAM)&pieces);
    pieces.clear();
}

void Run::Read() {
    std::string buffer(kPipeSize, '\0');
    OVERLAPPED ov{};
    ov.hEvent = readEvent.get();
    LineSplitter splitter;
    std::vector<LineSplitter::Piece> pieces;
    bool pending = false;
    bool processEnded = false;
    // The buffer must outlive a read under way: whichever way this ends,
    // such a read is cancelled and waited for first.
    auto cancelPending = [&] {
        DWORD got = 0;
        pending = false;
        ::CancelIoEx(output.get(), &ov);
        return ::GetOverlappedResult(output.get(), &ov, &got, TRUE) ? got : 0;
    };
    base::ScopeExit onExit([&] {
        if (pending) cancelPending();
    });
    // The output reaches its end when every writer has closed the pipe, or
    // when the process has ended and the pipe is empty: a program it started
    // may hold the pipe open much longer, and the run is the process.
    while (!detached) {
        if (!pending) {
            if (::ReadFile(output.get(), buffer.data(), kPipeSize, nullptr, &ov)) {
                // Output was waiting: no need to wait for it. Lines gather
                // until the pipe runs dry, so a flood goes out in batches.
                DWORD got = 0;
                if (!::GetOverlappedResult(output.get(), &ov, &got, FALSE)) break;
                splitter.FeedBytes(std::string_view(buffer.data(), got), pieces, false);
                if (pieces.size() >= kMaxBatch) Deliver(pieces);
                continue;
            }
            if (::GetLastError() != ERROR_IO_PENDING) break;
            pending = true;
            Deliver(pieces);
        }
        HANDLE waits[3] = {stopEvent.get(), readEvent.get(), process.get()};
        DWORD timeout = processEnded ? 0 : splitter.PartialPending() ? kPartialGrace : INFINITE;
        DWORD w = ::WaitForMultipleObjects(processEnded ? 2 : 3, waits, FALSE, timeout);
        if (w == WAIT_OBJECT_0 + 2) {
            processEnded = true;
            continue;
        }
        if (w == WAIT_TIMEOUT && !processEnded) {
            // The line has stalled: its beginning is news now.
            splitter.DeliverPartial(pieces);
            Deliver(pieces);
            continue;
        }
        if (w == WAIT_TIMEOUT) {
            // Nothing has come although the process is gone. Output that is
            // on its way still completes the read at once.
            DWORD avail = 0;
            if (::PeekNamedPipe(output.get(), nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
                ::WaitForSingleObject(readEvent.get(), 100) == WAIT_OBJECT_0)
                continue;
            break;
        }
        if (w != WAIT_OBJECT_0 + 1) break;  // stopped, or the wait failed
        DWORD got = 0;
        pending = false;
        if (!::GetOverlappedResult(output.get(), &ov, &got, FALSE)) break;  // every writer has gone
        // Handed out once the next read is under way. A line's beginning
        // waits a moment for the rest of it: programs often write a line's
        // text and its line end separately.
        splitter.FeedBytes(std::string_view(buffer.data(), got), pieces, false);
    }
    if (pending) {
        // Output may have come just as the read was cancelled.
        DWORD got = cancelPending();
        splitter.FeedBytes(std::string_view(buffer.data(), got), pieces, false);
    }
    if (detached) return;
    splitter.Finish(pieces);
    Deliver(pieces);
}

void Run::End() {
    if (!detached) {
        // The pipe may close before the process ends.
        HANDLE waits[2] = {stopEvent.get(), process.get()};
        ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    if (detached) {
        EndAll();
        return;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    // The end must arrive, or the run would count as running for ever.
    while (!detached && !::PostMessageW(sink, EndedMessage(), serial, (LPARAM)code) && ::IsWindow(sink))
        ::Sleep(10);
}

void ReaderMain(std::shared_ptr<Run> run) noexcept {
    try {
        if (!run->Launch()) {
            // The UI side reports it, and the run is over.
            while (!run->detached && !::PostMessageW(run->sink, NotStartedMessage(), run->serial, 0) &&
                   ::IsWindow(run->sink))
                ::Sleep(10);
            return;
        }
        run->Read();
    } catch (...) {
        // Out of memory and the like: the run still has to end.
    }
    try {
        run->End();
    } catch (...) {
        // Nothing escapes a thread function: it would end the whole program.
    }
    // The last owner closes the process and pipe handles.
}

}  // namespace runs

using runs::Run;

struct ProcessRuns::Impl {
    ProcessRuns* owner = nullptr;
    HWND sink = nullptr;
    std::map<RunId, std::shared_ptr<Run>> current;
    RunId nextSerial = 0;

    void EnsureSink();
    std::shared_ptr<Run> Find(RunId serial) const {
        auto it = current.find(serial);
        return it == current.end() ? nullptr : it->second;
    }
    void OnLines(RunId serial, std::vector<LineSplitter::Piece>& pieces);
    void OnEnded(RunId serial, DWORD code);
    void OnNotStarted(RunId serial);
    RunId Start(const std::wstring& commandLine, const std::wstring& folder, bool ownConsole);
    static LRESULT CALLBACK SinkProc(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK ProcessRuns::Impl::SinkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(hwnd, 0));
    if (self && msg == LinesMessage()) {
        self->OnLines((RunId)wp, *reinterpret_cast<std::vector<LineSplitter::Piece>*>(lp));
        return 0;
    }
    if (self && msg == EndedMessage()) {
        self->OnEnded((RunId)wp, (DWORD)lp);
        return 0;
    }
    if (self && msg == NotStartedMessage()) {
        self->OnNotStarted((RunId)wp);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void ProcessRuns::Impl::EnsureSink() {
    if (sink) return;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = &SinkProc;
        // Our pointer lives in the extra bytes: the toolkit reads GWLP_USERDATA
        // of every window it pre-translates for as one of its controls.
        wc.cbWndExtra = sizeof(void*);
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kSinkClass;
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) ThrowLastError();
        registered = true;
    }
    sink = ::CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                             nullptr);
    if (!sink) ThrowLastError();
    ::SetWindowLongPtrW(sink, 0, reinterpret_cast<LONG_PTR>(this));
}

void ProcessRuns::Impl::OnLines(RunId serial, std::vector<LineSplitter::Piece>& pieces) {
    // The handler may be replaced while it runs; this copy stays alive.
    LineHandler handler = owner->OnLine;
    for (const auto& piece : pieces) {
        // A stop from inside the handler drops the rest.
        if (!Find(serial)) return;
        if (!handler) continue;
        // A window procedure is an exception barrier: the handler's error
        // goes to the application's report, and the run goes on.
        try {
            handler(serial, piece.text, piece.type);
        } catch (...) {
            tk::Application::HandleException();
        }
    }
}

void ProcessRuns::Impl::OnEnded(RunId serial, DWORD code) {
    if (!Find(serial)) return;
    current.erase(serial);
    EndHandler handler = owner->OnEnded;
    if (!handler) return;
    try {
        handler(serial, code);
    } catch (...) {
        tk::Application::HandleException();
    }
}

void ProcessRuns::Impl::OnNotStarted(RunId serial) {
    std::shared_ptr<Run> run = Find(serial);
    if (!run) return;
    current.erase(serial);
    try {
        if (NotStartedHandler handler = owner->OnNotStarted) handler(serial);
    } catch (...) {
        tk::Application::HandleException();
    }
}

ProcessRuns::ProcessRuns() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

ProcessRuns::~ProcessRuns() {
    StopAll();
    if (impl_->sink) {
        ::SetWindowLongPtrW(impl_->sink, 0, 0);
        ::DestroyWindow(impl_->sink);
    }
}

ProcessRuns::RunId ProcessRuns::StartInBackground(const std::wstring& commandLine, const std::wstring& folder,
                                                  bool ownConsole) {
    return impl_->Start(commandLine, folder, ownConsole);
}

ProcessRuns::RunId ProcessRuns::Impl::Start(const std::wstring& commandLine, const std::wstring& folder,
                                            bool ownConsole) {
    if (commandLine.empty()) return 0;
    EnsureSink();

    auto run = std::make_shared<Run>();
    run->sink = sink;
    run->commandLine = commandLine;
    run->folder = folder;
    run->ownConsole = ownConsole;
    run->stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    run->readEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!run->stopEvent || !run->readEvent) ThrowLastError();

    // Output: a pipe of our own so that it can be read overlapped, which
    // lets a stop end a read that waits for a silent program. One instance,
    // local clients only; our end is not inherited.
    static std::atomic<unsigned> pipeCounter{0};
    std::wstring pipeName = L"\\\\.\\pipe\\Kestrune.ProcessRuns." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                            std::to_wstring(++pipeCounter) + L"." + std::to_wstring(::GetTickCount());
    run->output.reset(::CreateNamedPipeW(pipeName.c_str(),
                                         PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, kPipeSize, kPipeSize, 0, nullptr));
    if (!run->output) ThrowLastError();
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    run->outputWrite.reset(::CreateFileW(pipeName.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inherit,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!run->outputWrite) ThrowLastError();

    // Input: a pipe on which nothing is sent; our end stays open for the run.
    HANDLE inputWrite = nullptr;
    if (!::CreatePipe(run->inputRead.put(), &inputWrite, &inherit, 0)) ThrowLastError();
    run->input.reset(inputWrite);
    ::SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);

    run->serial = ++nextSerial;
    if (run->serial == 0) run->serial = ++nextSerial;
    try {
        std::thread(runs::ReaderMain, run).detach();
    } catch (...) {
        run->detached = true;
        run->EndAll();
        throw;
    }
    const RunId id = run->serial;
    current[id] = std::move(run);
    return id;
}

void ProcessRuns::Stop(RunId id) {
    std::shared_ptr<Run> run = impl_->Find(id);
    if (!run) return;
    impl_->current.erase(id);
    run->detached = true;
    // Ending the process here too keeps a stop prompt while the reader still
    // waits inside the handler that asked for the stop.
    run->EndAll();
    ::SetEvent(run->stopEvent.get());
}

void ProcessRuns::StopAll() {
    while (!impl_->current.empty()) Stop(impl_->current.begin()->first);
}

bool ProcessRuns::IsRunning(RunId run) const { return impl_->Find(run) != nullptr; }
