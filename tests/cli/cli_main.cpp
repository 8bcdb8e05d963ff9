// The terminal commands without the window: what songguo-mic runs before it
// would open its window. Prints "window" where the window would open.
#include "cli/Cli.h"
#include "cli/LastResort.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    return sg::cli::runWithLastResort([&] {
        sg::cli::WindowRequest window;
        if (const auto code = sg::cli::dispatch(argc, argv, window))
            return *code;
        std::string toolkit;
        for (const std::string& argument : window.toolkitArguments)
            toolkit += " " + argument;
        std::printf("window input=%s device=%s toolkit:%s\n", window.input.input.value_or("-").c_str(),
                    window.input.device.value_or("-").c_str(), toolkit.c_str());
        return 0;
    });
}
