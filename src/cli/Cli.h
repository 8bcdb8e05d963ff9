#pragma once

#include "platform/audio/InputOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::cli {

// What the window is opened with.
struct WindowRequest {
    audio::InputOptions input;
    std::vector<std::string> toolkitArguments; // Qt's own options (-session ID, ...), as given
};

// Runs the terminal command that `argv` names (devices, check, record,
// --help, --version) and returns its exit code. Returns nullopt when the
// arguments name no command: the caller opens the window with `window`.
// A bad command line also returns an exit code (64) after one line on stderr.
[[nodiscard]] std::optional<int> dispatch(int argc, char** argv, WindowRequest& window);

} // namespace sg::cli
