#include "WindowProgram.h"

#include "cli/LastResort.h"
#include "platform/paths/ProgramFolder.h"
#include "platform/ui/StopSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sg::entry {

namespace {

// The pid stays: whoever waits for or signals songguo-mic reaches the
// program that serves it.
int become(const std::filesystem::path& program, char* argv[], const char* what)
{
    execv(program.c_str(), argv);
    std::fprintf(stderr, "songguo-mic: cannot start %s %s: %s\n", what, program.c_str(), std::strerror(errno));
    return cli::kExitInternal;
}

} // namespace

int becomeWindow(char* argv[])
{
    // The signal mask and pending signals stay across the exec. The stop
    // signals are held from here on, so one that comes while the window's
    // program loads waits for the window to take it instead of ending the
    // process unsaved.
    ui::holdStopSignals();
    return become(paths::besideThisProgram(SONGGUO_WINDOW_PROGRAM), argv, "the window");
}

int becomeCommands(char* argv[])
{
    return become(paths::besideThisProgram(SONGGUO_COMMANDS_PROGRAM), argv, "the terminal commands");
}

} // namespace sg::entry
