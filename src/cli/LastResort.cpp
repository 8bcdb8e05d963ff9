/*
 * Keeps an escaped exception from aborting the program. runWithLastResort catches what the body
 * throws and returns 70 after one stderr line. The terminate handler it installs covers exceptions
 * escaping threads or noexcept functions: it prints the same line and leaves through _exit.
 */
#include "LastResort.h"

#include <cstdio>
#include <exception>
#include <unistd.h>

namespace sg::cli {

namespace {

void printInternalError(const char* what)
{
    std::fprintf(stderr, "songguo-mic: internal error: %s\n", what);
    std::fflush(stderr);
}

[[noreturn]] void endAfterUnexpectedException()
{
    const char* what = "unknown error";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    printInternalError(what);
    // _exit skips atexit handlers and static destructors.
    _exit(kExitInternal);
}

} // namespace

int runWithLastResort(const std::function<int()>& body)
{
    std::set_terminate(endAfterUnexpectedException);
    try {
        return body();
    } catch (const std::exception& e) {
        printInternalError(e.what());
    } catch (...) {
        printInternalError("unknown error");
    }
    return kExitInternal;
}

} // namespace sg::cli
