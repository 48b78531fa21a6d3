// Stays alive until it is ended, or for the milliseconds given as its
// argument: a stand-in process that tests find and end by name.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    DWORD ms = argc > 1 ? (DWORD)std::strtoul(argv[1], nullptr, 10) : INFINITE;
    ::Sleep(ms);
    return 0;
}
