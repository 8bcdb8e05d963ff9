// A live sound meter keeps what it measured until the sound has moved on:
// read on every display tick, it must give what a meter fed the same sound
// and read far less often gives at the same moment.
#include "monitor/SoundFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace live_reading_test {
namespace {

constexpr int kRate = 11025; // the level monitor's input
constexpr std::size_t kBlock = 2048;
constexpr double kSeconds = 16.0;

struct ReadingCase {
    std::string name;
    // The sample at second `t`, full scale ±1.
    std::function<double(double t)> sound;
};

void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::int16_t> made(const ReadingCase& c)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(32767.0 * c.sound(static_cast<double>(i) / kRate)));
    return samples;
}

double tone(double t, double dbfs)
{
    return std::pow(10.0, dbfs / 20.0) * std::sin(2.0 * std::numbers::pi * 440.0 * t);
}

void expectSame(const sg::monitor::SoundFigures& often, const sg::monitor::SoundFigures& seldom, std::size_t at)
{
    SCOPED_TRACE("after " + std::to_string(at) + " samples");
    EXPECT_EQ(often.loudness.momentaryLufs, seldom.loudness.momentaryLufs);
    EXPECT_EQ(often.loudness.shortTermLufs, seldom.loudness.shortTermLufs);
    EXPECT_EQ(often.loudness.integratedLufs, seldom.loudness.integratedLufs);
    EXPECT_EQ(often.loudness.rangeLu, seldom.loudness.rangeLu);
    EXPECT_EQ(often.room.noiseFloorDbfs, seldom.room.noiseFloorDbfs);
    EXPECT_EQ(often.room.speechDbfs, seldom.room.speechDbfs);
    EXPECT_EQ(often.room.speechPeakDbfs, seldom.room.speechPeakDbfs);
    EXPECT_EQ(often.room.snrDb, seldom.room.snrDb);
    EXPECT_EQ(often.room.floorIsNoise, seldom.room.floorIsNoise);
}

class LiveReading : public testing::TestWithParam<ReadingCase> {};

TEST_P(LiveReading, EveryTickGivesWhatASeldomReadingGives)
{
    const std::vector<std::int16_t> samples = made(GetParam());
    sg::monitor::SoundMeter often(1, kRate, sg::monitor::SoundMeter::kLiveSpanSeconds);
    sg::monitor::SoundMeter seldom(1, kRate, sg::monitor::SoundMeter::kLiveSpanSeconds);
    // The often-read meter is fed in small parts, each read twice, as the
    // tooltip's ticks fall between parts; the other in the level monitor's
    // blocks, read every 17 of them (3.2 s), and the two compared then.
    constexpr std::size_t kPart = 256;
    std::size_t blocks = 0;
    for (std::size_t at = 0; at < samples.size(); at += kBlock, ++blocks) {
        const std::span<const std::int16_t> block =
            std::span(samples).subspan(at, std::min(kBlock, samples.size() - at));
        for (std::size_t part = 0; part < block.size(); part += kPart) {
            often.add(block.subspan(part, std::min(kPart, block.size() - part)));
            const sg::monitor::SoundFigures read = often.figures();
            expectSame(read, often.figures(), at + part);
        }
        seldom.add(block);
        if (blocks % 17 == 16)
            expectSame(often.figures(), seldom.figures(), at + block.size());
    }
    expectSame(often.figures(), seldom.figures(), samples.size());
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, LiveReading,
    testing::Values(
        // Louder every second: the integrated loudness and the range move.
        ReadingCase{"toneGrowingEachSecond", [](double t) { return tone(t, -40.0 + 2.0 * std::floor(t)); }},
        // Words and pauses: the floor and the loud part move as windows leave.
        ReadingCase{"toneWithGaps", [](double t) { return std::fmod(t, 1.3) < 0.6 ? tone(t, -12.0) : 0.0; }},
        // Loud first, then quiet for longer than the span.
        ReadingCase{"loudThenQuiet", [](double t) { return tone(t, t < 3.0 ? -6.0 : -50.0); }}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

} // namespace
} // namespace live_reading_test
