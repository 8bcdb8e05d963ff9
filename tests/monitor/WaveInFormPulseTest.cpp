// The monitor on the real PulseAudio input: a tone played into the test
// server's null sink comes back through its remap source "mic".
#include "ChildProcess.h"
#include "MonitorTestSupport.h"
#include "TempDir.h"
#include "monitor/WaveInForm.h"

#include <gtest/gtest.h>

#if __has_include("platform/audio/PulseWaveIn.h")
#include "platform/audio/PulseWaveIn.h"
#define SONGGUO_HAVE_PULSE_WAVE_IN 1
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace sg::monitor {
namespace {

constexpr double kToneHz = 440.0;

void putLe(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 44.1 kHz stereo 16-bit WAV file of a sine at -6 dBFS.
void writeTone(const std::filesystem::path& path, double seconds)
{
    const std::uint32_t rate = 44100;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);
    putLe(out, 1, 2);        // PCM
    putLe(out, 2, 2);        // channels
    putLe(out, rate, 4);     // frames per second
    putLe(out, rate * 4, 4); // bytes per second
    putLe(out, 4, 2);        // bytes per frame
    putLe(out, 16, 2);       // bits
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * i / rate);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        putLe(out, sample, 2);
        putLe(out, sample, 2);
    }
}

int peakOf(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count)
{
    int peak = 0;
    for (std::size_t i = first; i < first + count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// True when every stretch of 128 samples (several periods of the tone) holds
// a peak of the tone, so that no gap of silence lies inside the block.
bool toneFills(const std::vector<std::int16_t>& samples)
{
    constexpr std::size_t kStretch = 128;
    for (std::size_t first = 0; first + kStretch <= samples.size(); first += kStretch)
        if (peakOf(samples, first, kStretch) <= 8000)
            return false;
    return !samples.empty();
}

// Frequency from the rising zero crossings: cycles between the first and the
// last crossing over the time between them.
double frequencyOf(const std::vector<std::int16_t>& samples, int sampleRate)
{
    std::vector<std::size_t> rising;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            rising.push_back(i);
    if (rising.size() < 2)
        return 0.0;
    const double cycles = static_cast<double>(rising.size() - 1);
    return cycles * sampleRate / static_cast<double>(rising.back() - rising.front());
}

TEST(WaveInFormPulse, ToneInTheSinkShowsUpInTheStore)
{
    if (!std::getenv("SONGGUO_TEST_PULSE"))
        GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
#ifndef SONGGUO_HAVE_PULSE_WAVE_IN
    GTEST_SKIP() << "built without the PulseAudio input";
#else
    const sg::test::TempDir dir;
    writeTone(dir / "tone.wav", 10.0);

    audio::PulseWaveIn pulse;
    WaveInForm form(pulse);
    ASSERT_TRUE(form.Start());
    std::vector<std::int16_t> block;
    {
        auto player = sg::test::ChildProcess::start({"paplay", (dir / "tone.wav").string()});
        ASSERT_TRUE(player);
        // Wait for a block that the tone fills from end to end and that the
        // capture thread is not rewriting (two passes agree). PipeWire's remap
        // source may open the stream with a few milliseconds of what an earlier
        // test played, which can share the first such block: take the next one.
        std::vector<std::int16_t> firstToneBlock;
        const bool found = test::waitUntil(
            [&] {
                block = test::readStore(form);
                if (block != test::readStore(form) || !toneFills(block))
                    return false;
                if (firstToneBlock.empty())
                    firstToneBlock = block;
                return block != firstToneBlock;
            },
            std::chrono::milliseconds(8000));
        ASSERT_TRUE(found) << "no tone in the store; peak " << peakOf(block, 0, block.size());
    }

    const int peak = peakOf(block, 0, block.size());
    const double frequency = frequencyOf(block, WaveInForm::kSampleRate);
    std::printf("captured block: peak %d, frequency %.2f Hz\n", peak, frequency);
    // The monitor captures one channel, so the server mixes the stereo tone
    // down: PulseAudio as (L+R)/2, which keeps the -6 dBFS peak (16384),
    // PipeWire as (L+R)/sqrt(2), which raises it 3 dB (23170), or, in some
    // runs, as (L+R)/(2 sqrt(2)), 3 dB below (11585). Each is a mixdown;
    // silence, a clipped tone or a wrong sample scale (a factor of 2) falls
    // outside them all.
    constexpr double kTonePeak = 0.5 * 32767.0;
    constexpr std::array kMixdownGains{1.0 / std::numbers::sqrt2, 1.0, std::numbers::sqrt2};
    const bool nearAMixdown = std::ranges::any_of(
        kMixdownGains, [&](double gain) { return std::abs(peak - kTonePeak * gain) <= 0.13 * kTonePeak * gain; });
    EXPECT_TRUE(nearAMixdown) << "peak " << peak << " is none of " << kTonePeak / std::numbers::sqrt2 << ", "
                              << kTonePeak << " and " << kTonePeak * std::numbers::sqrt2;
    EXPECT_NEAR(frequency, kToneHz, kToneHz * 0.02);
#endif
}

} // namespace
} // namespace sg::monitor
