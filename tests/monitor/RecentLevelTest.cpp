// The live readout's level over the last second: counted in sound and in wall
// time, clip runs across blocks, and forgetting.
#include "monitor/RecentLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using sg::monitor::LevelMeter;
using sg::monitor::RecentLevel;
using namespace std::chrono_literals;

namespace {

constexpr int kSamplesPerSecond = 1000; // a second is 1000 samples

std::vector<std::int16_t> block(std::size_t samples, std::int16_t value)
{
    return std::vector<std::int16_t>(samples, value);
}

TEST(RecentLevel, KeepsTheNewestSecondOfSound)
{
    RecentLevel level(kSamplesPerSecond);
    const auto now = RecentLevel::Clock::now();
    level.add(now, block(400, 32767)); // loud, then pushed out by a second of quieter sound
    level.add(now, block(500, 16384));
    level.add(now, block(500, 16384));
    const auto figures = level.figures(now);
    EXPECT_NEAR(figures.peakDbfs, -6.02, 0.01);
    EXPECT_NEAR(figures.rmsDbfs, -6.02, 0.01);
    EXPECT_EQ(figures.frames, 1000u);
    EXPECT_EQ(figures.clipRuns, 0u);
}

TEST(RecentLevel, KeepsABlockThatTheSecondStillNeeds)
{
    RecentLevel level(kSamplesPerSecond);
    const auto now = RecentLevel::Clock::now();
    level.add(now, block(600, 32767));
    level.add(now, block(600, 0));
    // 600 quiet samples make up less than a second: the loud block stays.
    EXPECT_EQ(level.figures(now).frames, 1200u);
    EXPECT_EQ(level.figures(now).clipRuns, 1u);
}

TEST(RecentLevel, ForgetsBlocksOlderThanASecondOfWallTime)
{
    RecentLevel level(kSamplesPerSecond);
    const auto start = RecentLevel::Clock::now();
    level.add(start, block(100, 32767));
    level.add(start + 600ms, block(100, 100));
    EXPECT_EQ(level.figures(start + 900ms).frames, 200u);
    const auto later = level.figures(start + 1200ms);
    EXPECT_EQ(later.frames, 100u);
    EXPECT_EQ(later.clipRuns, 0u);
    EXPECT_EQ(level.figures(start + 2s).frames, 0u);
    EXPECT_EQ(level.figures(start + 2s).peakDbfs, LevelMeter::kFloorDbfs);
}

TEST(RecentLevel, CountsARunAcrossTwoBlocksOnce)
{
    RecentLevel level(kSamplesPerSecond);
    const auto now = RecentLevel::Clock::now();
    level.add(now, block(2, 32767));
    level.add(now, block(2, 32767));
    EXPECT_EQ(level.figures(now).clipRuns, 1u);
}

// A reader late by more than a block misses one; the hum analysis must not
// read a stretch across the jump in phase, where the hum cancels itself out.
TEST(RecentLevel, AMissedBlockLeavesTheHumWhole)
{
    constexpr int kRate = 11025;
    constexpr std::size_t kBlock = 2048;
    auto hum = [](std::size_t from) {
        std::vector<std::int16_t> samples(kBlock);
        for (std::size_t i = 0; i < kBlock; ++i)
            samples[i] = static_cast<std::int16_t>(
                std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * 50.0 * double(from + i) / kRate)));
        return samples;
    };
    RecentLevel level(kRate, 10s);
    const auto now = RecentLevel::Clock::now();
    // Every fourth block missed: the next one comes 0.29 of a period out of
    // step.
    for (std::size_t n = 0; n < 16; ++n)
        if (n % 4 != 3)
            level.add(now, hum(n * kBlock), n % 4 != 0);
    const auto figures = level.figures(now);
    EXPECT_EQ(figures.humHz, 50);
    EXPECT_GT(figures.humShare, 0.95);
}

TEST(RecentLevel, ClearForgetsSoundAndRuns)
{
    RecentLevel level(kSamplesPerSecond);
    const auto now = RecentLevel::Clock::now();
    level.add(now, block(2, 32767));
    level.clear();
    level.add(now, block(2, 32767));
    const auto figures = level.figures(now);
    EXPECT_EQ(figures.frames, 2u);
    EXPECT_EQ(figures.clipRuns, 0u); // the run before clear does not carry over
}

} // namespace
