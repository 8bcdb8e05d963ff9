// Real capture through the PulseAudio port: a 1 kHz sine played into a null
// sink comes back from the default source whole, without gaps, in tune; and
// a stream opened ahead takes the name given after its open.
#include "PortTestKit.h"
#include "PrivatePulseServer.h"
#include "ServerControl.h"
#include "TempDir.h"
#include "platform/audio/EarlyStreams.h"
#include "platform/audio/PulseWaveIn.h"
#include "platform/audio/StreamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numbers>

namespace sg::audio::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr double kToneHz = 1000.0;
constexpr int kToneSeconds = 10;
constexpr std::int64_t kToneFrames = std::int64_t{kRate} * kToneSeconds;
constexpr std::uint32_t kBufferBytes = 4096;
constexpr std::int64_t kBufferFrames = kBufferBytes / 4;

// 10 s of a 1 kHz sine at half scale, stereo 16-bit, as raw PCM for pacat.
std::filesystem::path writeTone(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const auto path = folder / "tone.raw";
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t i = 0; i < kToneFrames; ++i) {
        const double v = 0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * static_cast<double>(i) / kRate);
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        const char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
        out.write(bytes, 2);
        out.write(bytes, 2);
    }
    return path;
}

struct ToneFigures {
    std::int64_t first = -1, last = -1; // first and last frame of the tone in the capture
    std::int64_t longestSilence = 0;    // longest run of all-zero frames inside the tone
    double frequency = 0.0;
};

ToneFigures measure(const std::vector<std::int16_t>& left, const std::vector<std::int16_t>& right)
{
    ToneFigures f;
    const auto frames = static_cast<std::int64_t>(left.size());
    for (std::int64_t i = 0; i < frames; ++i)
        if (left[i] != 0 || right[i] != 0) {
            f.last = i;
            if (f.first < 0)
                f.first = i;
        }
    if (f.first < 0)
        return f;
    std::int64_t run = 0;
    for (std::int64_t i = f.first; i <= f.last; ++i) {
        run = (left[i] == 0 && right[i] == 0) ? run + 1 : 0;
        f.longestSilence = std::max(f.longestSilence, run);
    }
    // Rising zero crossings, interpolated between samples.
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (std::int64_t i = f.first + 1; i <= f.last; ++i)
        if (left[i - 1] < 0 && left[i] >= 0) {
            const double at = static_cast<double>(i - 1) + static_cast<double>(-left[i - 1]) / (left[i] - left[i - 1]);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    if (crossings > 1)
        f.frequency = (crossings - 1) / ((lastCrossing - firstCrossing) / kRate);
    return f;
}

TEST(PulseCapture, ToneFromTheNullSinkArrivesWholeWithoutGapsAndInTune)
{
    if (!pulseTestsEnabled())
        GTEST_SKIP() << "needs PulseAudio (SONGGUO_TEST_PULSE)";
    // A server of this test's own, so no other test's sound mixes in.
    PrivatePulseServer server;
    ASSERT_TRUE(server.running());
    const sg::test::TempDir folder;
    const auto tone = writeTone(folder.path());

    PulseWaveIn input(server.address());
    CaptureLog log;
    log.requeueInHandler(true); // like the recorder: two buffers going round
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(input.open(0, {2, kRate, 16}, log.handler(), port), PortError::ok);
    BufferSet buffers(2, kBufferBytes);
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);

    // An idle null sink renders in 2 s blocks: the first block must pass
    // before our small fragments flow. Then some silence before the tone.
    ASSERT_TRUE(log.waitForData(1, 5s));
    const auto flowing = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    // A generous playback buffer: a player starved on a busy machine would
    // put its own gap into the tone.
    auto player =
        sg::test::ChildProcess::start({"pacat", "--server=" + server.address(), "--playback", "--raw", "--format=s16le",
                                       "--rate=44100", "--channels=2", "--latency-msec=500", tone.string()});
    ASSERT_TRUE(player);
    const auto played = player->waitFor(30s);
    std::this_thread::sleep_for(500ms); // and after it
    ASSERT_EQ(port->stop(), PortError::ok);
    const auto elapsed = std::chrono::steady_clock::now() - flowing;
    log.requeueInHandler(false);
    ASSERT_EQ(port->reset(), PortError::ok);
    EXPECT_EQ(port->close(), PortError::ok);
    ASSERT_EQ(played, 0) << "pacat played the tone";

    const std::vector<std::byte> bytes = log.allData();
    ASSERT_EQ(bytes.size() % 4, 0u);
    std::vector<std::int16_t> left, right;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        auto sample = [&](std::size_t at) {
            return static_cast<std::int16_t>(std::to_integer<int>(bytes[at]) |
                                             (std::to_integer<int>(bytes[at + 1]) << 8));
        };
        left.push_back(sample(i));
        right.push_back(sample(i + 2));
    }
    const ToneFigures f = measure(left, right);
    const std::int64_t toneFrames = f.last - f.first + 1;
    const double wallFrames = std::chrono::duration<double>(elapsed).count() * kRate;

    std::cout << "tone frames expected " << kToneFrames << ", received " << toneFrames << " (buffer = " << kBufferFrames
              << " frames)\n"
              << "measured frequency " << std::fixed << std::setprecision(3) << f.frequency << " Hz (tone " << kToneHz
              << " Hz)\n"
              << "longest silence inside the tone " << f.longestSilence << " frames\n"
              << "captured " << left.size() - kBufferFrames << " frames after the first buffer, in "
              << static_cast<std::int64_t>(wallFrames) << " frames of wall time; dropped " << port->droppedFrames()
              << "\n";
    ::testing::Test::RecordProperty("tone_frames_expected", std::to_string(kToneFrames));
    ::testing::Test::RecordProperty("tone_frames_received", std::to_string(toneFrames));
    ::testing::Test::RecordProperty("measured_frequency_hz", std::to_string(f.frequency));

    ASSERT_GE(f.first, 0) << "the tone was captured";
    EXPECT_NEAR(static_cast<double>(toneFrames), static_cast<double>(kToneFrames), static_cast<double>(kBufferFrames));
    EXPECT_LT(f.longestSilence, 3) << "no gap inside the tone";
    EXPECT_NEAR(f.frequency, kToneHz, kToneHz * 0.01);
    EXPECT_EQ(port->droppedFrames(), 0u);
}

// A stream opened ahead, before the window named its streams (in the
// user's language), shows that name in a mixer once its reader has it.
TEST(PulseStreamNames, AStreamOpenedAheadTakesTheNameGivenAfterItsOpen)
{
    if (!pulseTestsEnabled())
        GTEST_SKIP() << "needs PulseAudio (SONGGUO_TEST_PULSE)";
    PrivatePulseServer server;
    if (!server.running())
        GTEST_SKIP() << "needs a PulseAudio of the test's own";
    PulseWaveIn input(server.address());
    EarlyStreams early(input);
    constexpr PcmFormat kLevelFormat{1, 11025, 16};
    early.openAhead(0, {kLevelFormat});
    StreamNames names;
    names.capture = "监测输入";
    early.setStreamNames(names);
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(early.open(
                  0, kLevelFormat, [](auto&, auto, auto*) {}, port),
              PortError::ok);
    std::string listing;
    const bool named = sg::test::waitUntil(
        [&] {
            return server.pactl({"list", "source-outputs"}, &listing) == 0 &&
                   listing.find("media.name = \"监测输入\"") != std::string::npos;
        },
        2s);
    EXPECT_TRUE(named) << listing;
}

} // namespace
} // namespace sg::audio::test
