#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace sg::monitor {

// Per-channel figures cover the first two channels: every input of this
// program is mono or stereo.
inline constexpr int kMaxChannels = 2;
// Mains hum: 50 Hz and 60 Hz with their second and third harmonics, in two
// families of three.
inline constexpr std::array<int, 6> kHumFrequencies = {50, 100, 150, 60, 120, 180};

// Full scale of 16-bit PCM.
inline constexpr double kFullScale = 32768.0;

// The level of a magnitude of 16-bit PCM (0..kFullScale), and of a mean
// square over full scale squared, in dBFS, floored at LevelMeter::kFloorDbfs.
[[nodiscard]] double dbfs(double magnitude);
[[nodiscard]] double dbfsOfMeanSquare(double meanSquare);

// Level figures of 16-bit PCM: peak and RMS in dBFS (full scale = 32768,
// floored at kFloorDbfs), and how many runs of full-scale samples were seen;
// per channel the RMS and the constant (DC) offset; and how much of the
// sound is mains hum.
struct LevelFigures {
    double peakDbfs = 0.0;
    double rmsDbfs = 0.0;
    std::uint64_t clipRuns = 0;
    std::uint64_t frames = 0;
    int channels = 1;
    std::array<double, kMaxChannels> channelRmsDbfs{};
    std::array<double, kMaxChannels> dcOffset{}; // mean sample over full scale, -1..1
    // The strongest mains family's share of the varying power (0..1) and of
    // it the fundamental's; its frequency, 0 while less than one analysis
    // stretch was heard.
    double humShare = 0.0;
    double humFundamentalShare = 0.0;
    int humHz = 0;
};

// What the figures are made of, for adding up stretches of sound.
struct LevelSums {
    int peak = 0; // largest magnitude, 0..32768
    double squares = 0.0;
    std::uint64_t samples = 0;
    std::uint64_t clipRuns = 0;
    std::array<double, kMaxChannels> channelSums{};
    std::array<double, kMaxChannels> channelSquares{};
    // Over whole analysis stretches of the channels' mix: the energy of each
    // hum frequency and the energy of everything that varies.
    std::array<double, kHumFrequencies.size()> humEnergy{};
    double varyingEnergy = 0.0;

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
// With a sample rate it also looks for hum, by Goertzel filters over
// stretches of kHumStretchesPerSecond⁻¹ s, in which every hum frequency makes
// whole periods. Not thread-safe: the owner locks.
class LevelMeter {
public:
    static constexpr double kFloorDbfs = -120.0;
    static constexpr double kSilentDbfs = -60.0;
    // Consecutive samples of one channel at full scale that count as a clip:
    // one sample at the top of the range happens in clean audio, a run does not.
    static constexpr int kClipRunLength = 3;
    static constexpr int kHumStretchesPerSecond = 5;

    // `sampleRate` 0: no hum analysis.
    explicit LevelMeter(int channels, int sampleRate = 0);

    void add(std::span<const std::int16_t> interleaved);
    // The next samples do not follow on from those added so far (a block
    // was missed): no clip run or hum stretch spans the gap, and the part of
    // a stretch read before it is dropped.
    void breakContinuity();

    [[nodiscard]] LevelFigures total() const;
    [[nodiscard]] std::uint64_t frames() const { return total_.samples / static_cast<std::uint64_t>(channels_); }
    [[nodiscard]] LevelFigures takeRecent();
    // The sums since the last take, which start again.
    [[nodiscard]] LevelSums takeRecentSums();

private:
    using Sums = LevelSums;

    void addToStretch(double mixed);
    void closeStretch();
    void dropStretch();

    int channels_;
    std::vector<int> runs_; // per channel: current full-scale run, negative at the bottom
    std::size_t nextChannel_ = 0;
    double frameSum_ = 0.0; // the channels of the frame being read, added up
    Sums total_;
    Sums recent_;

    // The hum analysis of the stretch being read.
    std::size_t stretchFrames_ = 0; // 0: no analysis
    std::size_t stretchRead_ = 0;
    std::array<double, kHumFrequencies.size()> coefficients_{};
    std::array<double, kHumFrequencies.size()> s1_{};
    std::array<double, kHumFrequencies.size()> s2_{};
    double stretchSum_ = 0.0;
    double stretchSquares_ = 0.0;
};

} // namespace sg::monitor
