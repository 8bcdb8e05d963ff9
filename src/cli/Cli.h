#pragma once

#include "platform/audio/WaveInPort.h"

#include <memory>
#include <optional>
#include <string>

namespace sg::cli {

// The options that choose where sound comes from, for the window and for
// every terminal command.
struct InputOptions {
    std::optional<std::string> input;  // --input sine:FREQ|square:FREQ|silence|FILE.wav: simulated input
    std::optional<std::string> device; // --device N|NAME: the input that device 0 stands for
};

// Runs the terminal command that `argv` names (devices, check, record,
// --help, --version) and returns its exit code. Returns nullopt when the
// arguments name no command: the caller opens the window with `window`.
// A bad command line also returns an exit code (64) after one line on stderr.
[[nodiscard]] std::optional<int> dispatch(int argc, char** argv, InputOptions& window);

// The input system the options ask for: the simulated input, already fed in
// real time, when `input` is set, the audio server otherwise. With `device`,
// device 0 of the returned system is the chosen input (looked up again at
// every open, so a device named by NAME is found after it was plugged again).
// Null with `error` set when the options cannot be met.
[[nodiscard]] std::unique_ptr<audio::WaveInSystem> makeInputSystem(const InputOptions& options, std::string& error);

} // namespace sg::cli
