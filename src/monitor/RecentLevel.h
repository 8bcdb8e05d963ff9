#pragma once

#include "LevelMeter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <span>

namespace sg::monitor {

// Level figures of mono 16-bit sound over its last stretch (a second by
// default), from blocks added as they arrive: what a live readout shows. The
// stretch is counted in sound (the newest blocks that make up a second at the
// sample rate) and in wall time (nothing older than a second stays, so an
// input that stopped delivering fades out). Clip runs that span two blocks
// count once; the hum analysis runs across blocks that follow on. Not
// thread-safe.
class RecentLevel {
public:
    using Clock = std::chrono::steady_clock;

    explicit RecentLevel(int sampleRate, Clock::duration span = std::chrono::seconds(1));

    // `followsOn` false: sound was missed between the last block and this
    // one, so no run or hum stretch is read across the two.
    void add(Clock::time_point arrived, std::span<const std::int16_t> samples, bool followsOn = true);
    // The figures of the blocks that arrived after `now - span`; older ones go.
    [[nodiscard]] LevelFigures figures(Clock::time_point now);
    // Forgets everything, as for another input.
    void clear();

private:
    struct Block {
        Clock::time_point arrived;
        LevelSums sums;
    };

    Clock::duration span_;
    std::uint64_t spanSamples_;
    int sampleRate_;
    LevelMeter meter_;
    std::deque<Block> blocks_; // oldest first
};

} // namespace sg::monitor
