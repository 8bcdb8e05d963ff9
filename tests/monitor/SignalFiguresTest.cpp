// The level meter's signal figures: per-channel RMS, the DC offset and mains
// hum, from made-up sound, as a table; and the hum analysis across the
// blocks of the live readout.
#include "monitor/LevelMeter.h"
#include "monitor/RecentLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

using sg::monitor::LevelFigures;
using sg::monitor::LevelMeter;

namespace {

constexpr int kRate = 44100;

// A second of stereo sound, each channel from its own function of time.
using Wave = std::function<double(double seconds)>;

std::vector<std::int16_t> stereo(const Wave& left, const Wave& right, double seconds = 1.0)
{
    std::vector<std::int16_t> samples;
    const int frames = static_cast<int>(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (const Wave* wave : {&left, &right})
            samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp((*wave)(t), -32768.0, 32767.0))));
    }
    return samples;
}

Wave sine(double hz, double amplitude, double offset = 0.0)
{
    return [=](double t) { return offset + amplitude * std::sin(2.0 * std::numbers::pi * hz * t); };
}

Wave mix(Wave a, Wave b)
{
    return [=](double t) { return a(t) + b(t); };
}

const Wave kQuiet = [](double) { return 0.0; };

struct FiguresCase {
    const char* name;
    Wave left;
    Wave right;
    double leftRms; // dBFS, within 0.2
    double rightRms;
    double leftDc; // of full scale, within 0.002
    int humHz;     // 0: no hum share above a half
    double humShareAtLeast;
};

void PrintTo(const FiguresCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalFigures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(SignalFigures, FromASecondOfStereo)
{
    const FiguresCase& c = GetParam();
    LevelMeter meter(2, kRate);
    const std::vector<std::int16_t> sound = stereo(c.left, c.right);
    // Blocks of odd sizes: the analysis must not depend on how sound arrives.
    for (std::size_t at = 0; at < sound.size(); at += 2 * 1021)
        meter.add(std::span(sound).subspan(at, std::min<std::size_t>(2 * 1021, sound.size() - at)));
    const LevelFigures f = meter.total();
    EXPECT_EQ(f.channels, 2);
    EXPECT_NEAR(f.channelRmsDbfs[0], c.leftRms, 0.2);
    EXPECT_NEAR(f.channelRmsDbfs[1], c.rightRms, 0.2);
    EXPECT_NEAR(f.dcOffset[0], c.leftDc, 0.002);
    if (c.humHz == 0) {
        EXPECT_LT(f.humShare, 0.5) << f.humHz;
    } else {
        EXPECT_EQ(f.humHz, c.humHz);
        EXPECT_GE(f.humShare, c.humShareAtLeast);
    }
}

// A sine of amplitude A has an RMS of A/√2: 16384 is -9.03 dBFS.
const FiguresCase kFiguresCases[] = {
    {"ToneInBothChannels", sine(1000, 16384), sine(1000, 16384), -9.03, -9.03, 0.0, 0, 0},
    {"RightChannelSilent", sine(1000, 16384), kQuiet, -9.03, -120.0, 0.0, 0, 0},
    // A constant 3277 (10 % of full scale) on a quiet tone.
    {"DcOffsetOnTheLeft", sine(1000, 1000, 3277), sine(1000, 1000), -19.8, -33.32, 0.1, 0, 0},
    {"Hum50", sine(50, 8000), sine(50, 8000), -15.26, -15.26, 0.0, 50, 0.99},
    {"Hum60WithHarmonics", mix(sine(60, 6000), sine(180, 3000)), mix(sine(60, 6000), sine(180, 3000)), -16.79, -16.79,
     0.0, 60, 0.99},
    {"ToneAt440IsNoHum", sine(440, 16384), sine(440, 16384), -9.03, -9.03, 0.0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, SignalFigures, ::testing::ValuesIn(kFiguresCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignalFigures, HumOf100HzHasNoFundamental)
{
    LevelMeter meter(2, kRate);
    meter.add(stereo(sine(100, 8000), sine(100, 8000)));
    const LevelFigures f = meter.total();
    EXPECT_EQ(f.humHz, 50);
    EXPECT_LT(f.humFundamentalShare, 0.01) << "a 100 Hz tone is not 50 Hz hum";
}

TEST(SignalFigures, NoHumAnalysisWithoutASampleRate)
{
    LevelMeter meter(2);
    meter.add(stereo(sine(50, 8000), sine(50, 8000)));
    EXPECT_EQ(meter.total().humHz, 0);
    EXPECT_EQ(meter.total().humShare, 0.0);
}

TEST(SignalFigures, RecentLevelFindsHumAcrossBlocks)
{
    constexpr int kMonitorRate = 11025;
    sg::monitor::RecentLevel level(kMonitorRate);
    const auto now = sg::monitor::RecentLevel::Clock::now();
    std::vector<std::int16_t> block(2048);
    int n = 0;
    for (int b = 0; b < 6; ++b) {
        for (std::int16_t& s : block)
            s = static_cast<std::int16_t>(
                std::lround(8000 * std::sin(2.0 * std::numbers::pi * 50 * n++ / kMonitorRate)));
        level.add(now, block);
    }
    const LevelFigures f = level.figures(now);
    EXPECT_EQ(f.humHz, 50);
    EXPECT_GT(f.humShare, 0.99);
    EXPECT_GT(f.humFundamentalShare, 0.99);
}

} // namespace
