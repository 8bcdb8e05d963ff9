// The program entry: the terminal commands run here, in a process that
// loads no Qt; anything else opens the window, whose program takes over this
// process (WindowMain.cpp).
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
