// A console program whose output the console component tests read. Its
// arguments are steps, done in order:
//   x:HEX      write the bytes to standard output
//   e:HEX      write the bytes to standard error
//   w:NAME     wait (at most 10 s) until the named event is set
//   s:MS       sleep
//   until:NAME write "line N" lines as fast as possible until the named event is set (at most 30 s)
//   tick:MS    write "tick N" every MS milliseconds, for a minute
//   silent     sleep for a minute, writing nothing
// (The endless steps end by themselves so that a test that crashed leaves
// nothing behind for long.)
//   stdin      write what standard input is: "stdin pipe avail=N" or "stdin other"
//   console    write "console hidden", "console shown" or "no console"
//   pid        write "pid N", N its process id
//   rc:N       end with exit code N
// Without arguments it writes "no program"; an unknown step, "unknown step" and the step.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kEndless = 60000;

void Write(DWORD which, const std::string& bytes) {
    DWORD done = 0;
    if (!::WriteFile(::GetStdHandle(which), bytes.data(), (DWORD)bytes.size(), &done, nullptr)) ::ExitProcess(3);
}

std::string FromHex(const char* hex) {
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        out.push_back((char)std::strtoul(pair, nullptr, 16));
    }
    return out;
}

bool Starts(const char* arg, const char* prefix) { return std::strncmp(arg, prefix, std::strlen(prefix)) == 0; }

HANDLE OpenNamedEvent(const char* name) {
    HANDLE h = nullptr;
    for (int i = 0; i < 1000 && !h; ++i) {
        h = ::OpenEventA(SYNCHRONIZE, FALSE, name);
        if (!h) ::Sleep(10);
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Write(STD_OUTPUT_HANDLE, "no program\r\n");
    int rc = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (Starts(a, "x:")) {
            Write(STD_OUTPUT_HANDLE, FromHex(a + 2));
        } else if (Starts(a, "e:")) {
            Write(STD_ERROR_HANDLE, FromHex(a + 2));
        } else if (Starts(a, "w:")) {
            if (HANDLE h = OpenNamedEvent(a + 2)) ::WaitForSingleObject(h, 10000);
        } else if (Starts(a, "s:")) {
            ::Sleep(std::atoi(a + 2));
        } else if (Starts(a, "until:")) {
            HANDLE h = OpenNamedEvent(a + 6);
            DWORD start = ::GetTickCount();
            std::string batch;
            for (unsigned n = 1; h && ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT && ::GetTickCount() - start < 30000;) {
                batch.clear();
                for (int k = 0; k < 50; ++k) batch += "line " + std::to_string(n++) + "\r\n";
                Write(STD_OUTPUT_HANDLE, batch);
            }
        } else if (Starts(a, "tick:")) {
            DWORD start = ::GetTickCount();
            for (unsigned n = 1; ::GetTickCount() - start < kEndless; ++n) {
                Write(STD_OUTPUT_HANDLE, "tick " + std::to_string(n) + "\r\n");
                ::Sleep(std::atoi(a + 5));
            }
        } else if (std::strcmp(a, "silent") == 0) {
            ::Sleep(kEndless);
        } else if (std::strcmp(a, "stdin") == 0) {
            HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
            DWORD avail = 0;
            if (::GetFileType(in) == FILE_TYPE_PIPE && ::PeekNamedPipe(in, nullptr, 0, nullptr, &avail, nullptr))
                Write(STD_OUTPUT_HANDLE, "stdin pipe avail=" + std::to_string(avail) + "\r\n");
            else
                Write(STD_OUTPUT_HANDLE, "stdin other\r\n");
        } else if (std::strcmp(a, "pid") == 0) {
            Write(STD_OUTPUT_HANDLE, "pid " + std::to_string(::GetCurrentProcessId()) + "\r\n");
        } else if (std::strcmp(a, "console") == 0) {
            HWND w = ::GetConsoleWindow();
            HANDLE screen = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
            if (screen != INVALID_HANDLE_VALUE) ::CloseHandle(screen);
            Write(STD_OUTPUT_HANDLE, screen == INVALID_HANDLE_VALUE ? "no console\r\n"
                                     : w && ::IsWindowVisible(w) ? "console shown\r\n"
                                                                 : "console hidden\r\n");
        } else if (Starts(a, "rc:")) {
            rc = std::atoi(a + 3);
        } else {
            Write(STD_OUTPUT_HANDLE, std::string("unknown step ") + a + "\r\n");
        }
    }
    return rc;
}
