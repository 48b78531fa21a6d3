// Writes the program's own file name, as Processes sees it, in UTF-8
// to the file given as the argument.
#include <windows.h>
#include <shellapi.h>

#include "processes/Processes.h"
#include "base/Text.h"

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2) return 2;
    base::WriteFileBytes(argv[1], base::FromWide(Processes::GetSelfFileName(), CP_UTF8));
    return 0;
}
