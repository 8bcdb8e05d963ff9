#pragma once

#include "WaveInPort.h"

#include <optional>
#include <string>

namespace sg::audio {

// How a start of self-listening went.
enum class ListenStart {
    started,
    feedbackLoop, // the input hears the output it would play to: nothing opened
    noInput,      // the server has no such input
    serverGone,   // the server cannot be reached
    failed,       // the server refused a stream
};

// An input played to the server's default output while it runs ("hear
// yourself"), with two streams of this program: one record, one playback,
// both asking for low latency. Loads nothing into the server, so nothing of
// it outlives the process. Its calls wait on the server (briefly): not for a
// handler on the audio thread.
class SelfListening {
public:
    virtual ~SelfListening() = default;

    // Plays `source` (the server's name; empty: the default input) until
    // stop(); a running one stops first. Refuses with feedbackLoop when the
    // input is, or follows, the monitor of the output (ListenRoute.h).
    virtual ListenStart start(const std::string& source) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool running() const = 0;
    // While held, nothing is played (the streams are corked); running() stays.
    virtual void hold(bool held) = 0;
    // From input to output, as the server reports the two streams now; nullopt
    // while it cannot tell (not running, timing not known yet).
    [[nodiscard]] virtual std::optional<double> latencyMs() = 0;
    // ok while both streams run; deviceLost or serverGone once one died.
    [[nodiscard]] virtual PortError health() const = 0;
};

} // namespace sg::audio
