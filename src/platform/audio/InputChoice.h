#pragma once

#include "InputOptions.h"
#include "WaveInPort.h"

#include <memory>
#include <string>

namespace sg::audio {

// The input system the options ask for: the simulated input, already fed in
// real time, when `input` is set, the audio server otherwise. With `device`,
// device 0 of the returned system is the chosen input (looked up again at
// every open, so a device named by NAME is found after it was plugged again).
// Null with `error` set when the options cannot be met.
[[nodiscard]] std::unique_ptr<WaveInSystem> makeInputSystem(const InputOptions& options, std::string& error);

} // namespace sg::audio
