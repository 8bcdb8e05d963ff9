#pragma once

#include "SignalSource.h"

#include <optional>
#include <string>

namespace sg::audio {

// The options that choose where sound comes from, for the window and for
// every terminal command.
struct InputOptions {
    std::optional<std::string> input;  // --input sine:FREQ|square:FREQ|silence|FILE.wav: simulated input
    std::optional<std::string> device; // --device N|NAME: the input that device 0 stands for
};

// A parsed --input: the signal and, for tests, when the device vanishes.
struct SimulatedInputSpec {
    SignalSource signal;
    std::optional<double> loseAfterSeconds;  // counted from the first open
    std::optional<double> startAfterSeconds; // no frames until then, counted from its making
    bool unpaced = false;                    // fed as fast as it can be, not in real time
};

// "SIGNAL[,unpaced][,start-after=S][,lose-after=S]" where SIGNAL is what
// SignalSource::parse reads.
[[nodiscard]] std::optional<SimulatedInputSpec> parseSimulatedInput(const std::string& spec, std::string& error);

// A duration in seconds: a decimal number above 0 and at most a day.
[[nodiscard]] std::optional<double> parseSeconds(const std::string& text, std::string& error);

} // namespace sg::audio
