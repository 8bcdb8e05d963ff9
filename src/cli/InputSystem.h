#pragma once

#include "platform/audio/SignalSource.h"

#include <optional>
#include <string>

namespace sg::cli {

// A parsed --input: the signal and, for tests, when the device vanishes.
struct SimulatedInputSpec {
    audio::SignalSource signal;
    std::optional<double> loseAfterSeconds; // counted from the first open
    bool unpaced = false;                   // fed as fast as it can be, not in real time
};

// "SIGNAL[,unpaced][,lose-after=S]" where SIGNAL is what SignalSource::parse reads.
[[nodiscard]] std::optional<SimulatedInputSpec> parseSimulatedInput(const std::string& spec, std::string& error);

} // namespace sg::cli
