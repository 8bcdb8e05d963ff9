#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sg::monitor {

// Loudness by ITU-R BS.1770-4 / EBU R128. A figure not known yet (less
// sound than its window, or everything below the gate) is empty.
struct LoudnessFigures {
    std::optional<double> momentaryLufs;  // the last 400 ms
    std::optional<double> shortTermLufs;  // the last 3 s
    std::optional<double> integratedLufs; // gated, over everything added
    std::optional<double> rangeLu;
    std::optional<double> truePeakDbtp; // over everything added, or the recent span
};

// Measures interleaved sound of 1 or 2 channels with libebur128, in its
// histogram mode: memory stays the same for a take of any length. The true
// peak (TruePeak) is measured as the sound is added: with a `recentFrames`
// span, that of the newest frames only (a live readout); without, of
// everything. Not thread-safe: the owner locks.
class LoudnessMeter {
public:
    LoudnessMeter(int channels, int sampleRate, std::uint64_t recentFrames = 0);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    void add(std::span<const std::int16_t> interleaved);
    // Full scale is ±1.0.
    void add(std::span<const float> interleaved);

    // Not const: a reading keeps what it found, and measures again only
    // what the sound has moved.
    [[nodiscard]] LoudnessFigures figures();

private:
    struct State;

    std::unique_ptr<State> state_;
};

} // namespace sg::monitor
