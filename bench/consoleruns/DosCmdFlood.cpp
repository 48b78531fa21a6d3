// Writes compiler-like console output as fast as it can, one write per
// line as a compiler does: DosCmdFlood N writes N lines (0: until the
// reader has gone), DosCmdFlood silent writes nothing for a minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "silent") == 0) {
        ::Sleep(60000);
        return 0;
    }
    unsigned total = argc > 1 ? (unsigned)std::strtoul(argv[1], nullptr, 10) : 100000;
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    char line[256];
    for (unsigned n = 1; total == 0 || n <= total; ++n) {
        int len;
        if (n % 1000 == 0)
            len = std::snprintf(line, sizeof line, "Position:%u\r\n", (n / 1000) % 101);
        else if (n % 10000 == 5000)
            len = std::snprintf(line, sizeof line,
                                "w:\\ExpressCore Library\\Sources\\cxControls.pas(%u) Error: E2003 Undeclared "
                                "identifier: 'TcxFoo%u'\r\n",
                                n % 4000, n);
        else if (n % 500 == 250)
            len = std::snprintf(line, sizeof line,
                                "w:\\ExpressCore Library\\Sources\\dxCore.pas(%u) Warning: W1000 Symbol "
                                "'GetTickCount' is deprecated\r\n",
                                n % 3000);
        else
            len = std::snprintf(line, sizeof line, "w:\\ExpressCore Library\\Sources\\cxClasses%u.pas(%u)\r\n",
                                n % 37, n % 5000);
        DWORD done = 0;
        if (!::WriteFile(out, line, (DWORD)len, &done, nullptr)) return 1;  // the reader has gone
    }
    return 0;
}
