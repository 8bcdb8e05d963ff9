// The true peak between samples: against the peaks a sine is known to have,
// against libebur128's own true-peak meter on the same sound, and measured
// in pieces of any size as it is whole.
#include "monitor/TruePeak.h"
#include "monitor/Loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace true_peak_test {
namespace {

struct Sound {
    const char* name;
    int channels;
    int rate;
    // Frame `i` of channel `c`, full scale ±1.
    double (*sample)(std::size_t i, int c, int rate);
    double expectedDbtp; // what lies between the samples
    double toleranceDb;
};

double dbtp(double linear)
{
    return 20.0 * std::log10(linear);
}

std::vector<std::int16_t> render(const Sound& s, std::size_t frames)
{
    std::vector<std::int16_t> pcm(frames * static_cast<std::size_t>(s.channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < s.channels; ++c)
            pcm[i * static_cast<std::size_t>(s.channels) + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(
                std::lround(std::clamp(s.sample(i, c, s.rate), -1.0, 32767.0 / 32768.0) * 32768.0));
    return pcm;
}

double sineAt(double hz, double dbfs, double phase, std::size_t i, int rate)
{
    return std::pow(10.0, dbfs / 20.0) * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase);
}

// Every sample of a quarter-rate sine at 45° is 3 dB below its peak.
const Sound kSounds[] = {
    {"SineOfAKilohertz", 2, 48000, [](std::size_t i, int, int r) { return sineAt(1000, -6, 0, i, r); }, -6.0, 0.05},
    {"QuarterRateAt45Degrees", 1, 48000,
     [](std::size_t i, int, int r) { return sineAt(r / 4.0, -3, std::numbers::pi / 4, i, r); }, -3.0, 0.2},
    {"SecondChannelLouder", 2, 44100,
     [](std::size_t i, int c, int r) { return sineAt(11025, c == 0 ? -20 : -3, std::numbers::pi / 4, i, r); }, -3.0,
     0.2},
    {"MonitorRate", 1, 11025, [](std::size_t i, int, int r) { return sineAt(2756.25, -3, 0.7, i, r); }, -3.0, 0.2},
    {"TwiceFrom96k", 1, 96000, [](std::size_t i, int, int r) { return sineAt(r / 4.0, -3, 0.3, i, r); }, -3.0, 0.8},
};

void PrintTo(const Sound& s, std::ostream* os)
{
    *os << s.name;
}

double libraryTruePeak(const Sound& s, const std::vector<std::int16_t>& pcm)
{
    ebur128_state* st =
        ebur128_init(static_cast<unsigned>(s.channels), static_cast<unsigned long>(s.rate), EBUR128_MODE_TRUE_PEAK);
    (void)ebur128_add_frames_short(st, pcm.data(), pcm.size() / static_cast<std::size_t>(s.channels));
    double peak = 0.0;
    for (int c = 0; c < s.channels; ++c) {
        double channelPeak = 0.0;
        (void)ebur128_true_peak(st, static_cast<unsigned>(c), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    ebur128_destroy(&st);
    return peak;
}

class TruePeakOf : public ::testing::TestWithParam<Sound> {};

TEST_P(TruePeakOf, ReadsThePeakBetweenSamplesAsTheLibraryDoes)
{
    const Sound& s = GetParam();
    const std::vector<std::int16_t> pcm = render(s, static_cast<std::size_t>(s.rate));
    sg::monitor::TruePeak meter(s.channels, s.rate);
    const double whole = meter.add(std::span<const std::int16_t>(pcm));
    EXPECT_NEAR(dbtp(whole), s.expectedDbtp, s.toleranceDb);
    EXPECT_NEAR(dbtp(whole), dbtp(libraryTruePeak(s, pcm)), 0.01);

    // In pieces of odd sizes, smaller and larger than the filter: the same.
    sg::monitor::TruePeak pieces(s.channels, s.rate);
    double peak = 0.0;
    const auto width = static_cast<std::size_t>(s.channels);
    std::size_t at = 0;
    for (std::size_t size = 1; at < pcm.size() / width; size = size * 3 % 1013 + 1) {
        const std::size_t frames = std::min(size, pcm.size() / width - at);
        peak = std::max(peak, pieces.add(std::span<const std::int16_t>(pcm).subspan(at * width, frames * width)));
        at += frames;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(peak), static_cast<float>(whole));
}

INSTANTIATE_TEST_SUITE_P(Sines, TruePeakOf, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

// Random sound, loud enough to have peaks between its samples: the library's
// figure, to a hundredth of a dB, whatever the channel count and rate.
TEST(TruePeak, AgreesWithTheLibraryOnNoise)
{
    for (const int rate : {11025, 44100, 48000, 96000}) {
        for (const int channels : {1, 2}) {
            std::mt19937 random(static_cast<unsigned>(rate + channels));
            std::uniform_int_distribution<int> sample(-30000, 30000);
            std::vector<std::int16_t> pcm(static_cast<std::size_t>(rate / 2 * channels));
            for (auto& v : pcm)
                v = static_cast<std::int16_t>(sample(random));
            const Sound s{"noise", channels, rate, nullptr, 0, 0};
            sg::monitor::TruePeak meter(channels, rate);
            EXPECT_NEAR(dbtp(meter.add(std::span<const std::int16_t>(pcm))), dbtp(libraryTruePeak(s, pcm)), 0.01)
                << rate << " Hz, " << channels << " ch";
        }
    }
}

// A live readout forgets a peak once it is older than its span; a file's
// keeps it.
TEST(TruePeak, ALiveReadoutForgetsAnOldPeak)
{
    constexpr int kRate = 11025;
    const Sound loud{"loud", 1, kRate, [](std::size_t i, int, int r) { return sineAt(1000, -1, 0, i, r); }, 0, 0};
    const Sound quiet{"quiet", 1, kRate, [](std::size_t i, int, int r) { return sineAt(1000, -30, 0, i, r); }, 0, 0};
    const std::vector<std::int16_t> second = render(loud, kRate);
    const std::vector<std::int16_t> quietSecond = render(quiet, kRate);
    sg::monitor::LoudnessMeter live(1, kRate, 3 * kRate);
    sg::monitor::LoudnessMeter whole(1, kRate);
    for (auto* meter : {&live, &whole}) {
        meter->add(std::span<const std::int16_t>(second));
        for (int i = 0; i < 4; ++i)
            meter->add(std::span<const std::int16_t>(quietSecond));
    }
    ASSERT_TRUE(live.figures().truePeakDbtp && whole.figures().truePeakDbtp);
    EXPECT_NEAR(*live.figures().truePeakDbtp, -30.0, 0.2);
    EXPECT_NEAR(*whole.figures().truePeakDbtp, -1.0, 0.2);
}

} // namespace
} // namespace true_peak_test
