#include "WindowProgram.h"

#include "cli/LastResort.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace sg::entry {

namespace {

// SONGGUO_WINDOW_PROGRAM is relative to the folder of this program, the same
// in the build folder and where it is installed.
std::filesystem::path windowProgram()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path() : self.parent_path()) / SONGGUO_WINDOW_PROGRAM;
}

} // namespace

int becomeWindow(char* argv[])
{
    const std::filesystem::path program = windowProgram();
    // The pid, the signal mask and pending signals stay: whoever waits for or
    // signals songguo-mic reaches the window. The stop signals are held from
    // here on, so one that comes while the window's program loads waits for
    // the window to take it instead of ending the process unsaved.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, signal);
    (void)sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    execv(program.c_str(), argv);
    std::fprintf(stderr, "songguo-mic: cannot start the window %s: %s\n", program.c_str(), std::strerror(errno));
    return cli::kExitInternal;
}

} // namespace sg::entry
