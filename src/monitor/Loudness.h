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
// histogram mode: memory stays the same for a take of any length. With a
// `recentFrames` span, the true peak is that of the newest frames only (a
// live readout), measured when the figures are asked for; without, of
// everything. A live meter's float sound has no true peak. Not thread-safe:
// the owner locks.
class LoudnessMeter {
public:
    LoudnessMeter(int channels, int sampleRate, std::uint64_t recentFrames = 0);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    void add(std::span<const std::int16_t> interleaved);
    // Full scale is ±1.0.
    void add(std::span<const float> interleaved);

    // Not const: a live meter measures its true peak here.
    [[nodiscard]] LoudnessFigures figures();

private:
    struct State;
    void addedFrames(std::uint64_t frames);

    std::unique_ptr<State> state_;
};

} // namespace sg::monitor
