// The terminal commands' program: songguo-mic becomes it (exec) when its
// command line names a terminal command, --help or --version, or is wrong.
// It loads no Qt, so that `record` costs what a recorder costs; a line that
// names no command opens the window here too.
#include "WindowProgram.h"
#include "cli/Cli.h"
#include "cli/LastResort.h"

#include <optional>

int main(int argc, char* argv[])
{
    return sg::cli::runWithLastResort([&] {
        sg::cli::WindowRequest window;
        if (const std::optional<int> code = sg::cli::dispatch(argc, argv, window))
            return *code;
        return sg::entry::becomeWindow(argv);
    });
}
