// songguo-mic: reads its command line and becomes (exec, same pid) the
// program that serves it, the window's or the terminal commands'. It loads
// neither Qt nor the sound server's library, so the window does not pay for
// loading them twice and a command does not pay for Qt.
#include "WindowProgram.h"
#include "cli/Arguments.h"
#include "cli/LastResort.h"

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    return sg::cli::runWithLastResort([&] {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        std::string error;
        const auto line = sg::cli::parseCommandLine(args, error);
        // A wrong line is worded by the commands' program, like --help.
        if (line && line->kind == sg::cli::CommandKind::window)
            return sg::entry::becomeWindow(argv);
        return sg::entry::becomeCommands(argv);
    });
}
