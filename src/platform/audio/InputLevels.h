#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sg::audio {

// The level of one input of the sound server, as its peak stream told it.
// The server sends the loudest sample of every 40 ms (kPeakValuesPerSecond
// values a second), so `rmsDbfs` is the quadratic mean of those peaks: for a
// steady tone it equals the peak, for silence it is silence. It is a gauge of
// whether an input hears sound, not the RMS that `check` measures.
struct InputLevel {
    std::string name; // the server's source name
    double peakDbfs = -std::numeric_limits<double>::infinity();
    double rmsDbfs = -std::numeric_limits<double>::infinity();
    std::uint64_t values = 0; // peak values the figures cover
};

inline constexpr int kPeakValuesPerSecond = 25;
// An input "hears sound" when its level is above this.
inline constexpr double kHearsSoundDbfs = -50.0;

[[nodiscard]] inline bool hearsSound(const InputLevel& level)
{
    return level.values > 0 && level.rmsDbfs > kHearsSoundDbfs;
}

// Every input's level at once, as a mixer shows it: one peak-detecting
// record stream per input of the server, which costs the server almost
// nothing and this program about 25 wake-ups a second per input. Streams are
// open only between watch() and unwatch() (counted: each watch() wants its
// own unwatch()), and follow the inputs that come and go meanwhile.
class InputLevels {
public:
    virtual ~InputLevels() = default;

    // Any thread but a handler's (the audio thread).
    virtual void watch() = 0;
    virtual void unwatch() = 0;

    // Moves on with every peak value heard. Any thread.
    [[nodiscard]] virtual std::uint64_t generation() const = 0;

    // Called on the audio thread after new values arrived; it must not call
    // back into this object or wait. Empty: nobody is told. Any thread.
    virtual void setListener(std::function<void()> listener) = 0;

    // Each input's figures over the last `span` (zero: since its stream
    // opened), in the server's order; an input whose stream has not
    // delivered yet has `values` 0. Any thread.
    [[nodiscard]] virtual std::vector<InputLevel> levels(std::chrono::milliseconds span) const = 0;
};

} // namespace sg::audio
