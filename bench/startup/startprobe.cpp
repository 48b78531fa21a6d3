// Starts a program, measures the time until a visible top-level window of
// the given class belongs to it, and ends it. Repeats, alternating two
// programs, and prints the medians and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Carries the query into the EnumWindows callback through its LPARAM and the match back out. The
// field found stays null until a window fits.
struct Search {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

static BOOL CALLBACK Find(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    wchar_t cls[64];
    if (pid == s->pid && ::IsWindowVisible(h) && ::GetClassNameW(h, cls, 64) && wcscmp(cls, s->cls) == 0) {
        s->found = h;
        // FALSE ends the enumeration at the first match. The caller reads found, not the result of
        // EnumWindows.
        return FALSE;
    }
    return TRUE;
}

// Returns milliseconds, or -1 when the process does not start or no window turns up. The process
// is ended and waited for, up to 5 seconds, so that it does not run into the next measurement.
static double Once(const std::wstring& exe, const wchar_t* cls) {
    LARGE_INTEGER f, t0, t1;
    ::QueryPerformanceFrequency(&f);
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // The quotes keep a path with spaces in one piece. CreateProcessW may write into its command
    // line, so it gets this local buffer.
    std::wstring cmd = L"\"" + exe + L"\"";
    ::QueryPerformanceCounter(&t0);
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    Search s{pi.dwProcessId, cls, nullptr};
    // Up to 20000 polls with a sleep of at least about 1 ms between them, so some 20 seconds or
    // more before giving up.
    for (int i = 0; i < 20000 && !s.found; ++i) {
        ::EnumWindows(Find, (LPARAM)&s);
        if (!s.found) ::Sleep(1);
    }
    ::QueryPerformanceCounter(&t1);
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return s.found ? double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart) : -1;
}

static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: startprobe PROGRAM CLASS BASELINE BASECLASS [RUNS]\n");
        return 2;
    }
    int runs = argc > 5 ? _wtoi(argv[5]) : 15;
    Once(argv[1], argv[2]);  // warm both once
    Once(argv[3], argv[4]);
    std::vector<double> a, b;
    // Taking turns spreads a drift in machine load over both programs instead of letting it fall
    // on one.
    for (int i = 0; i < runs; ++i) {
        a.push_back(Once(argv[1], argv[2]));
        b.push_back(Once(argv[3], argv[4]));
    }
    // Comparing doubles exactly works here because Once returns the literal -1 on failure.
    if (std::find(a.begin(), a.end(), -1.0) != a.end() || std::find(b.begin(), b.end(), -1.0) != b.end()) {
        std::fprintf(stderr, "a window did not appear\n");
        return 1;
    }
    double ma = Median(a), mb = Median(b);
    std::printf("start-up to window shown, median of %d: program %.1f ms, bare window %.1f ms, ratio %.2f\n", runs,
                ma, mb, ma / mb);
    return 0;
}
