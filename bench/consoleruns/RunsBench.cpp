// Console output cost: a batch script starts DosCmdFlood, which writes
// 100,000 compiler-like lines as fast as it can. (b) A bare reader counts
// the lines from the same kind of pipe; (a) ProcessRuns hands them to a line
// handler in a window that does what the main window's handler does (trim,
// lower-case, look for error markers, log error lines to a memo, move a
// progress bar on "position:" markers). Then: the time from a stop to the
// end of the script's process, while it floods and while it is silent.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "processes/ProcessRuns.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using bench::ListTree;
using bench::Median;
using bench::Seconds;

constexpr unsigned kLines = 100000;
constexpr DWORD kPipeSize = 64 * 1024;

double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)freq.QuadPart;
}

std::wstring BinDir() {
    wchar_t buf[MAX_PATH];
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return base::FolderOf(buf);
}

// A job script as the program writes them: in the temporary folder, run by its bare path.
std::wstring WriteScript(const char* tag, const std::wstring& args) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"DosCmdBench" + std::to_wstring(::GetCurrentProcessId()) +
                        base::ToWide(tag) + L".bat";
    std::wstring text = L"@echo off\r\n\"" + BinDir() + L"DosCmdFlood.exe\" " + args + L"\r\n";
    base::WriteFileBytes(path, base::FromWide(text));
    return path;
}

// (b): the pipe and the process start the component uses, read with
// blocking 64 KiB reads, lines counted and nothing else.
double RunBare(const std::wstring& script, unsigned& lines) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    base::UniqueHandle outRead, outWrite, inRead, inWrite;
    ::CreatePipe(outRead.put(), outWrite.put(), &inherit, kPipeSize);
    ::CreatePipe(inRead.put(), inWrite.put(), &inherit, 0);
    ::SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = inRead.get();
    si.hStdOutput = si.hStdError = outWrite.get();
    std::wstring cmd = script;
    PROCESS_INFORMATION pi{};
    double t0 = Now();
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                          nullptr, nullptr, &si, &pi))
        return -1;
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    outWrite.reset();
    inRead.reset();
    std::string buf(kPipeSize, '\0');
    DWORD got = 0;
    lines = 0;
    while (::ReadFile(outRead.get(), buf.data(), kPipeSize, &got, nullptr) && got > 0)
        lines += (unsigned)std::count(buf.begin(), buf.begin() + got, '\n');
    ::WaitForSingleObject(process.get(), INFINITE);
    return Now() - t0;
}

// The window with the controls the handler works on.
struct BenchForm : tk::Form {
    tk::Memo Memo1;
    tk::ProgressBar Bar;
    ProcessRuns Runs;
    ProcessRuns::RunId current = 0;
    unsigned lines = 0;
    std::function<void()> onLine;

    void Build() {
        Create({.className = L"DosCmdBenchForm", .caption = L"DosCmdBench", .clientWidth = 560, .clientHeight = 300});
        Memo1.Create({.parent = this, .bounds = {8, 8, 540, 250}, .id = 100});
        Bar.Create(Handle(), {8, 270, 540, 18}, 101);
        Bar.SetRange(0, 100);
        Show();
        Runs.OnLine = [this](ProcessRuns::RunId, const std::wstring& line, LinePart type) {
            if (type == LinePart::Whole) ++lines;
            DosCmdNewLine(line);
            if (onLine) onLine();
        };
    }

    // What the main window's handler does with a line, with stop on error off.
    void DosCmdNewLine(const std::wstring& NewLine) {
        std::wstring line = base::Trim(NewLine);
        if (line.empty()) return;
        line = base::LowerAscii(line);
        if (line.find(L"error") != std::wstring::npos || line.find(L"fatal:") != std::wstring::npos ||
            line.find(L"错误") != std::wstring::npos || line.find(L"致命") != std::wstring::npos)
            Memo1.Add(L"【编译错误】：" + line);
        size_t at = line.find(L"position:");
        if (at == std::wstring::npos) return;
        std::wstring rest = line.substr(at + 9);
        wchar_t* end = nullptr;
        long value = rest.empty() ? -1 : std::wcstol(rest.c_str(), &end, 10);
        if (end && *end) value = -1;
        if (value != -1 && value > Bar.Position()) Bar.SetPosition((int)value);
    }

    double Run(const std::wstring& script) {
        lines = 0;
        Bar.SetPosition(0);
        Memo1.Clear();
        double t0 = Now();
        current = Runs.StartInBackground(script);
        tk::Application::PumpUntil([this] { return !Runs.IsRunning(current); });
        return Now() - t0;
    }
};

// The flood program of the one run, and the script that started it (its
// parent); false while it has not started.
bool FloodAndScript(DWORD& flood, DWORD& script) {
    base::UniqueHandle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W pe{sizeof(pe)};
    for (BOOL ok = ::Process32FirstW(snap.get(), &pe); ok; ok = ::Process32NextW(snap.get(), &pe))
        if (_wcsicmp(pe.szExeFile, L"DosCmdFlood.exe") == 0) {
            flood = pe.th32ProcessID;
            script = pe.th32ParentProcessID;
            return true;
        }
    return false;
}

// Stops a run of `script` after `afterLines` lines (from inside the handler)
// or after `afterMs` (from a timer, while the run waits); returns the time
// from Stop to the end of the script's process.
BenchForm* g_form = nullptr;
base::UniqueHandle g_script;
DWORD g_child = 0;
double g_stopAt = 0;

void StopNow() {
    DWORD pid = 0;
    if (!g_form->Runs.IsRunning(g_form->current) || !FloodAndScript(g_child, pid)) return;
    g_script.reset(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    g_stopAt = Now();
    g_form->Runs.Stop(g_form->current);
}

void CALLBACK StopTimer(HWND, UINT, UINT_PTR, DWORD) { StopNow(); }

double StopLatency(BenchForm& form, const std::wstring& script, unsigned afterLines, UINT afterMs) {
    g_form = &form;
    g_script.reset();
    g_child = 0;
    UINT_PTR timer = 0;
    if (afterLines)
        form.onLine = [&] {
            if (form.lines == afterLines) StopNow();
        };
    else
        timer = ::SetTimer(nullptr, 0, afterMs, StopTimer);
    form.Run(script);
    if (timer) ::KillTimer(nullptr, timer);
    form.onLine = nullptr;
    if (!g_script) return -1;
    ::WaitForSingleObject(g_script.get(), 10000);
    double latency = Now() - g_stopAt;
    if (g_child) {
        base::UniqueHandle child(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, g_child));
        if (child) {
            ::TerminateProcess(child.get(), 0);
            ::WaitForSingleObject(child.get(), 5000);
        }
    }
    return latency;
}

}  // namespace

int Bench();

int main() {
    try {
        return Bench();
    } catch (const base::Exception& e) {
        std::printf("failed: %s\n", base::FromWide(e.Message(), CP_UTF8).c_str());
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
    }
    return 1;
}

int Bench() {
    tk::Application::Initialize();
    BenchForm form;
    form.Build();

    std::wstring full = WriteScript("full", std::to_wstring(kLines));
    std::wstring warm = WriteScript("warm", L"2000");
    std::wstring endless = WriteScript("endless", L"0");
    std::wstring silent = WriteScript("silent", L"silent");

    unsigned bareLines = 0;
    RunBare(warm, bareLines);
    form.Run(warm);

    std::vector<double> bare, comp;
    unsigned compLines = 0;
    for (int i = 0; i < 3; ++i) {
        bare.push_back(RunBare(full, bareLines));
        comp.push_back(form.Run(full));
        compLines = form.lines;
        std::printf("  run %d: bare %.2f s (%u lines), ProcessRuns %.2f s (%u lines)\n", i + 1, bare.back(),
                    bareLines, comp.back(), compLines);
        std::fflush(stdout);
    }
    double b = Median(bare), a = Median(comp);
    std::printf("(b) bare pipe reader:             %8.0f lines/s (%.2f s, median of 3)\n", kLines / b, b);
    std::printf("(a) ProcessRuns + line handler:   %8.0f lines/s (%.2f s, median of 3)\n", kLines / a, a);
    std::printf("time ratio (a)/(b): %.2f (aim: at most 1.5)\n", a / b);
    if (bareLines != kLines || compLines != kLines) std::printf("LINE COUNT MISMATCH\n");

    std::vector<double> flood, quiet;
    for (int i = 0; i < 5; ++i) {
        flood.push_back(StopLatency(form, endless, 20000, 0));
        quiet.push_back(StopLatency(form, silent, 0, 500));
    }
    std::printf("stop -> script process ended, while flooding: median %.1f ms, max %.1f ms\n",
                Median(flood) * 1000, *std::max_element(flood.begin(), flood.end()) * 1000);
    std::printf("stop -> script process ended, while silent:   median %.1f ms, max %.1f ms (aim: within 100 ms)\n",
                Median(quiet) * 1000, *std::max_element(quiet.begin(), quiet.end()) * 1000);

    for (const auto& s : {full, warm, endless, silent}) ::DeleteFileW(s.c_str());
    ::DestroyWindow(form.Handle());
    return 0;
}
