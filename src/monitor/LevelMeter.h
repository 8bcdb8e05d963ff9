#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sg::monitor {

// Level figures of 16-bit PCM: peak and RMS in dBFS (full scale = 32768,
// floored at kFloorDbfs), and how many runs of full-scale samples were seen.
struct LevelFigures {
    double peakDbfs = 0.0;
    double rmsDbfs = 0.0;
    std::uint64_t clipRuns = 0;
    std::uint64_t frames = 0;
};

// What the figures are made of, for adding up stretches of sound.
struct LevelSums {
    int peak = 0; // largest magnitude, 0..32768
    double squares = 0.0;
    std::uint64_t samples = 0;
    std::uint64_t clipRuns = 0;

    void merge(const LevelSums& other);
};

// The figures of `sums` over `channels` interleaved channels.
[[nodiscard]] LevelFigures figuresOf(const LevelSums& sums, int channels);

enum class Verdict { signal, silent, clipping, noDevice };

// Clipping wins over level; "silent" is an RMS below kSilentDbfs.
[[nodiscard]] Verdict judge(const LevelFigures& total);
[[nodiscard]] const char* verdictWord(Verdict verdict);

// Adds up interleaved signed 16-bit samples, in order, and hands out the
// figures of everything so far and of the part since the last `takeRecent`.
// Not thread-safe: the owner locks.
class LevelMeter {
public:
    static constexpr double kFloorDbfs = -120.0;
    static constexpr double kSilentDbfs = -60.0;
    // Consecutive samples of one channel at full scale that count as a clip:
    // one sample at the top of the range happens in clean audio, a run does not.
    static constexpr int kClipRunLength = 3;

    explicit LevelMeter(int channels);

    void add(std::span<const std::int16_t> interleaved);

    [[nodiscard]] LevelFigures total() const;
    [[nodiscard]] std::uint64_t frames() const { return total_.samples / static_cast<std::uint64_t>(channels_); }
    [[nodiscard]] LevelFigures takeRecent();
    // The sums since the last take, which start again.
    [[nodiscard]] LevelSums takeRecentSums();

private:
    using Sums = LevelSums;

    int channels_;
    std::vector<int> runs_; // per channel: current full-scale run, negative at the bottom
    std::size_t nextChannel_ = 0;
    Sums total_;
    Sums recent_;
};

} // namespace sg::monitor
