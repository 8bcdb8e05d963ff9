// The figures of the room tone and the loud part, and the level causes, as
// one table: a made-up sound and the input's volume in, the figures, the
// causes and their mends out.
#include "monitor/InputDiagnosis.h"
#include "monitor/LevelMeter.h"
#include "monitor/SoundFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

using sg::audio::InputServerState;
using sg::audio::ServerSource;
using sg::monitor::Cause;
using sg::monitor::Level;

namespace sound_level_test {
namespace {

constexpr int kRate = 44100;
// Five seconds of stereo at 44100 Hz, fed in blocks by hear().
constexpr double kSeconds = 5.0;

// One channel's sample at second `t`, full scale ±1; both channels alike.
using Signal = std::function<double(double t, std::mt19937& random)>;

// Turns dBFS into a linear amplitude: -6 dBFS gives about 0.501, and -20 gives 0.1.
double amplitudeOf(double dbfs)
{
    return std::pow(10.0, dbfs / 20.0);
}

// A 1 kHz sine whose peak sits at peakDbfs, so its RMS is about 3 dB lower.
Signal sine(double peakDbfs)
{
    return
        [a = amplitudeOf(peakDbfs)](double t, std::mt19937&) { return a * std::sin(2 * std::numbers::pi * 1000 * t); };
}

// White noise of `rmsDbfs`.
Signal noise(double rmsDbfs)
{
    // sigma is the standard deviation of a zero-mean normal distribution, which is also the
    // noise's RMS.
    return [sigma = amplitudeOf(rmsDbfs)](double, std::mt19937& random) {
        return std::normal_distribution<double>(0.0, sigma)(random);
    };
}

// 0.5 s of the tone, then 0.7 s of digital silence, and again.
Signal withGaps(Signal tone)
{
    // With a 1.2 s period, sound fills only 0.5 s of each 1.2 s; the rest is exact zero.
    return [tone](double t, std::mt19937& random) { return std::fmod(t, 1.2) < 0.5 ? tone(t, random) : 0.0; };
}

struct Heard {
    sg::monitor::LevelFigures level;
    sg::monitor::SoundFigures sound;
};

Heard hear(const Signal& signal)
{
    // The same blocks go to both meters, so the level figures and the sound figures describe one
    // sound.
    sg::monitor::LevelMeter meter(2, kRate);
    sg::monitor::SoundMeter sound(2, kRate);
    // A fixed seed makes the noise, and so each row's figures, the same on every run.
    std::mt19937 random(7);
    std::vector<std::int16_t> block;
    const auto frames = static_cast<int>(kSeconds * kRate);
    for (int i = 0; i < frames; ++i) {
        // Samples are scaled by 32768 and clamped, so +1.0 becomes 32767 instead of overflowing
        // int16.
        const double v = std::clamp(signal(static_cast<double>(i) / kRate, random) * 32768.0, -32768.0, 32767.0);
        const auto sample = static_cast<std::int16_t>(std::lround(v));
        block.insert(block.end(), {sample, sample});
        // 4096 values are 2048 stereo frames. The last, shorter block is sent when the final frame
        // is reached.
        if (block.size() == 4096 || i + 1 == frames) {
            meter.add(block);
            sound.add(block);
            block.clear();
        }
    }
    return {meter.total(), sound.figures()};
}

// One stereo microphone as the default source, with only its volume set by the row.
InputServerState serverWithVolume(int percent)
{
    InputServerState s;
    s.defaultSource = "mic";
    ServerSource mic;
    mic.index = 1;
    mic.name = "mic";
    mic.description = "Microphone";
    mic.channels = 2;
    mic.volumePercent = percent;
    mic.run = ServerSource::Run::running;
    s.sources = {mic};
    return s;
}

struct LevelCase {
    const char* name;
    Signal signal;
    int volumePercent;
    std::optional<Level> level;
    std::vector<std::string> ids;  // the causes, in order
    std::optional<int> mendVolume; // of the first cause
    bool atMost = false;           // the first cause finds the volume at its most already
    // floorAtMost and floorAtLeast bound the measured noise floor in dBFS; silence is expected at
    // exactly -120.
    double floorAtMost = 0.0;      // the noise floor, dBFS
    double floorAtLeast = -120.0;
    // Whether the sound figures carry a signal-to-noise ratio; in this table, only the row with
    // gaps expects one.
    bool snrKnown = true;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoundLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SoundLevel, FiguresAndCauses)
{
    const LevelCase& c = GetParam();
    const Heard heard = hear(c.signal);
    const InputServerState server = serverWithVolume(c.volumePercent);
    const std::vector<Cause> causes = sg::monitor::diagnose({&server, "", heard.level, heard.sound});

    // judgeLevel gives nullopt for silence, which the SilenceHasNoLevel row expects.
    EXPECT_EQ(sg::monitor::judgeLevel(heard.level, heard.sound), c.level);
    std::vector<std::string> ids;
    for (const Cause& cause : causes)
        ids.push_back(cause.id);
    EXPECT_EQ(ids, c.ids);
    if (!causes.empty()) {
        const Cause& first = causes.front();
        ASSERT_EQ(first.mend.has_value(), c.mendVolume.has_value());
        if (c.mendVolume) {
            // A mend volume may differ from the table by one percentage point.
            EXPECT_NEAR(first.mend->volumePercent, *c.mendVolume, 1) << "the peaks come near -12 dBFS";
        }
        EXPECT_EQ(first.figures.volumeAtMost, c.atMost);
        // The reported volume is checked only for rows whose first cause finds the volume already
        // at its most.
        if (c.atMost) {
            EXPECT_EQ(first.figures.volumePercent, c.volumePercent);
        }
        // A noisy cause must carry the same noise floor and ratio that the sound figures measured.
        if (first.id == "noisy") {
            EXPECT_EQ(first.figures.noiseFloorDbfs, heard.sound.room.noiseFloorDbfs.value_or(0.0));
            EXPECT_EQ(first.figures.snrDb, heard.sound.room.snrDb);
        }
    }
    const sg::monitor::RoomToneFigures& room = heard.sound.room;
    // Every row, silence included, expects a noise floor to be measured.
    ASSERT_TRUE(room.noiseFloorDbfs);
    EXPECT_LE(*room.noiseFloorDbfs, c.floorAtMost);
    EXPECT_GE(*room.noiseFloorDbfs, c.floorAtLeast);
    EXPECT_EQ(room.snrDb.has_value(), c.snrKnown);
}

// A mend never goes above 150 %. At 100 % the low tone gets 150, and at 150 % there is no mend.
// For the high row, bringing a -1 dBFS peak to -12 is 11 dB less: 100 % × 10^(-11/60) is about 66
// %.
const LevelCase kLevelCases[] = {
    // -6 dBFS through a volume of 20 % (-41.9 dB) peaks near -48 dBFS: 36 dB
    // more on the cubic curve is 20 % × 10^(36/60), about 80 %.
    {"TurnedDownToneIsLow", sine(-47.9), 20, Level::low, {"level-low"}, 80, false, -47.0, -52.0, false},
    {"LowAtFullVolumeGetsSoftwareGain", sine(-47.9), 100, Level::low, {"level-low"}, 150, false, -47.0, -52.0, false},
    {"LowAtTheMostHasNoMend", sine(-47.9), 150, Level::low, {"level-low"}, std::nullopt, true, -47.0, -52.0, false},
    {"NearFullScaleIsHigh", sine(-1.0), 100, Level::high, {"level-high"}, 66, false, -3.0, -6.0, false},
    {"WhiteNoiseIsNoisy", noise(-35.0), 100, Level::good, {"noisy"}, std::nullopt, false, -34.0, -36.5, false},
    {"SteadyToneIsNoNoise", sine(-32.0), 100, Level::low, {"level-low"}, 150, false, -34.0, -36.0, false},
    {"ToneWithGapsHasALowFloor", withGaps(sine(-12.0)), 100, Level::good, {}, std::nullopt, false, -70.0, -120.0, true},
    {"SilenceHasNoLevel",
     [](double, std::mt19937&) { return 0.0; },
     100,
     std::nullopt,
     {"silent-no-cause"},
     std::nullopt,
     false,
     -120.0,
     -120.0,
     false},
};

// Each row is named after its name field.
INSTANTIATE_TEST_SUITE_P(Table, SoundLevel, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundLevel, GapsGiveAHighSignalToNoiseRatio)
{
    const Heard heard = hear(withGaps(sine(-12.0)));
    ASSERT_TRUE(heard.sound.room.snrDb && heard.sound.room.speechDbfs);
    // The gaps are digital silence, so the floor falls far below the tone and the ratio exceeds 60
    // dB.
    EXPECT_GT(*heard.sound.room.snrDb, 60.0);
    // The loud windows are those 10 dB above digital silence: some hold a
    // part of a gap too.
    EXPECT_NEAR(*heard.sound.room.speechDbfs, -16.5, 1.5) << "near the tone's RMS (-15), not the gaps'";
    EXPECT_FALSE(heard.sound.room.floorIsNoise) << "digital silence is not noise";
}

TEST(SoundLevel, AFileWithoutServerHasNoMends)
{
    const Heard heard = hear(sine(-47.9));
    // With no server, diagnose still finds level-low but has no input volume to offer as a mend.
    const std::vector<Cause> causes = sg::monitor::diagnose({nullptr, "", heard.level, heard.sound});
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].id, "level-low");
    EXPECT_FALSE(causes[0].mend);
}

} // namespace
} // namespace sound_level_test
