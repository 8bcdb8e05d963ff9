#pragma once

#include "InputLevels.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sg::audio {

// The peak values of one input: the last kPeakHistoryValues of them for the
// recent figures, and running totals since the first. Not thread-safe: its
// owner guards it.
inline constexpr std::size_t kPeakHistoryValues = 16 * kPeakValuesPerSecond;

class PeakHistory {
public:
    // One peak value, the loudest |sample| of its stretch (1.0 = full scale).
    void add(float peak);
    // The figures of the last `count` values (0: every value since the first).
    [[nodiscard]] InputLevel figures(std::size_t count) const;

private:
    std::array<float, kPeakHistoryValues> recent_{};
    std::size_t next_ = 0; // where the next value goes in recent_
    std::uint64_t values_ = 0;
    double sumSquares_ = 0.0;
    float loudest_ = 0.0f;
};

} // namespace sg::audio
