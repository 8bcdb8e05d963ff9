#pragma once

#include "InputOptions.h"
#include "WaveInPort.h"

#include <memory>
#include <string>

namespace sg::audio {

// Makes the input system of the sound server. Each program gives its own:
// the terminal commands link libpulse (makePulseInput), the window loads it
// after its first frame (makeLoadedPulseInput).
using MakeServerInput = std::unique_ptr<WaveInSystem> (*)();

// The input system the options ask for: the simulated input, already fed in
// real time, when `input` is set, the sound server's (`makeServerInput`)
// otherwise. With `device`, device 0 of the returned system is the chosen
// input (looked up again at every open, so a device named by NAME is found
// after it was plugged again). Null with `error` set when the options cannot
// be met.
[[nodiscard]] std::unique_ptr<WaveInSystem> makeInputSystem(const InputOptions& options,
                                                            MakeServerInput makeServerInput, std::string& error);

} // namespace sg::audio
