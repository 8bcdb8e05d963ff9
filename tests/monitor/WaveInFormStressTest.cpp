#include "MonitorTestSupport.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace sg::monitor {
namespace {

// Every Start pauses 50 ms, so 1,000 cycles take about a minute: the default
// run does 100; SONGGUO_MONITOR_STRESS_CYCLES asks for more (the thread
// sanitizer run uses 1000).
int stressCycles()
{
    if (const char* text = std::getenv("SONGGUO_MONITOR_STRESS_CYCLES"))
        if (const int cycles = std::atoi(text); cycles > 0)
            return cycles;
    return 100;
}

// Samples whose two bytes are equal: a sample read in two halves from two
// different blocks would show unequal bytes.
std::int16_t wholeSample(int blockNumber)
{
    const auto byte = static_cast<std::uint16_t>(blockNumber % 128);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(byte << 8 | byte));
}

bool isWhole(std::int16_t sample)
{
    const auto u = static_cast<std::uint16_t>(sample);
    return (u & 0xFF) == (u >> 8);
}

TEST(WaveInFormStress, RestartsWhileBlocksArriveAndReadersRead)
{
    audio::SimulatedWaveIn input;
    WaveInForm form(input);
    std::atomic<bool> done{false};
    std::atomic<long> brokenSamples{0};
    std::atomic<long> nonZeroSamples{0};

    std::thread feeder([&] {
        for (int n = 1; !done; ++n) {
            input.pushSamples(std::vector<std::int16_t>(WaveInForm::kSampleCount, wholeSample(n)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                for (int i = 1; i <= form.GetSampleCount(); ++i) {
                    std::int16_t value = 0;
                    form.GetSample(value, i);
                    if (!isWhole(value))
                        ++brokenSamples;
                    if (value != 0)
                        ++nonZeroSamples;
                }
            }
        });
    }

    const int cycles = stressCycles();
    int opened = 0;
    for (int c = 0; c < cycles; ++c) {
        opened += form.Start() ? 1 : 0;
        // A few blocks arrive before the next restart stops the thread again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + c % 4));
    }

    done = true;
    feeder.join();
    for (std::thread& reader : readers)
        reader.join();

    // The last Start still delivers blocks.
    std::vector<std::int16_t> marker(WaveInForm::kSampleCount);
    for (std::size_t i = 0; i < marker.size(); ++i)
        marker[i] = static_cast<std::int16_t>(i * 3 + 1);
    EXPECT_TRUE(test::pushUntilStored(input, form, marker));

    EXPECT_EQ(opened, cycles);
    EXPECT_EQ(input.openPortCount(), 1u);
    EXPECT_EQ(brokenSamples.load(), 0);
    EXPECT_GT(nonZeroSamples.load(), 0) << "no block reached the readers";
}

} // namespace
} // namespace sg::monitor
