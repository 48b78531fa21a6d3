// What ends a program when an exception finds no handler: the library's
// words, without the demangler its own handler brings along (some 50 KiB in
// each program, and Kestrune.exe carries RegeditEx.exe inside). Linked into
// each program as an object of its own, so that the library's is never
// pulled in; the type of the exception goes unnamed, its what() is said.
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool once = false;  // a throw from what() ends here again
    if (!once) {
        once = true;
        if (std::exception_ptr thrown = std::current_exception()) {
            std::fputs("terminate called after throwing an exception\n", stderr);
            try {
                std::rethrow_exception(thrown);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "  what():  %s\n", e.what());
            } catch (...) {
            }
        } else {
            std::fputs("terminate called without an active exception\n", stderr);
        }
    }
    std::abort();
}

}  // namespace __gnu_cxx
