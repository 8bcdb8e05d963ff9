// The terminal commands without the window: what songguo-mic runs before it
// would open its window. Prints "window" where the window would open.
#include "cli/Cli.h"
#include "cli/LastResort.h"

#include <cstdio>

int main(int argc, char** argv)
{
    return sg::cli::runWithLastResort([&] {
        sg::audio::InputOptions window;
        if (const auto code = sg::cli::dispatch(argc, argv, window))
            return *code;
        std::printf("window input=%s device=%s\n", window.input.value_or("-").c_str(),
                    window.device.value_or("-").c_str());
        return 0;
    });
}
