// Sleeps for the milliseconds given, printing a line first: a stand-in for
// a long-running step of a job script.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    std::printf("sleeping\n");
    std::fflush(stdout);
    ::Sleep(argc > 1 ? (DWORD)std::atoi(argv[1]) : 10000);
    return 0;
}
