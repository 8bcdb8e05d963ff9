#include "monitor/WaveInForm.h"
#include "MonitorTestSupport.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sg::monitor {
namespace {

using audio::SimulatedWaveIn;
using test::readStore;
using test::threadCount;
using test::waitUntil;

constexpr std::size_t kBlock = WaveInForm::kSampleCount;

// A block whose samples all differ: a ramp from -20000 upwards.
std::vector<std::int16_t> rampBlock(int offset = 0)
{
    std::vector<std::int16_t> block(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        block[i] = static_cast<std::int16_t>(-20000 + offset + static_cast<int>(i) * 19);
    return block;
}

class WaveInFormTest : public ::testing::Test {
protected:
    void pushBlockAndWait(const std::vector<std::int16_t>& block)
    {
        ASSERT_TRUE(test::pushUntilStored(input, form, block)) << "the block never reached the store";
    }

    SimulatedWaveIn input;
    WaveInForm form{input};
};

TEST_F(WaveInFormTest, SampleCountIs2048BeforeAndWhileMonitoring)
{
    EXPECT_EQ(form.GetSampleCount(), 2048);
    ASSERT_TRUE(form.Start());
    EXPECT_EQ(form.GetSampleCount(), 2048);
}

// The display may draw the first samples long before a whole block is in:
// each part of the block reaches the store as soon as it is full, in place.
TEST_F(WaveInFormTest, FirstPartsReachTheStoreBeforeTheWholeBlock)
{
    constexpr std::size_t kPart = WaveInForm::kPartSamples;
    EXPECT_EQ(readStore(form), std::vector<std::int16_t>(kBlock, 0));
    ASSERT_TRUE(form.Start());
    input.pushSamples(std::vector<std::int16_t>(kPart - 1, 1234)); // not a whole part: nothing yet
    EXPECT_EQ(readStore(form), std::vector<std::int16_t>(kBlock, 0));
    EXPECT_EQ(form.PartsStored(), 0u);

    input.pushSamples(std::vector<std::int16_t>(kPart + 1, 1234)); // the first two parts
    std::vector<std::int16_t> expected(kBlock, 0);
    std::fill_n(expected.begin(), 2 * kPart, std::int16_t{1234});
    ASSERT_TRUE(waitUntil([&] { return readStore(form) == expected; }));
    EXPECT_EQ(form.PartsStored(), 2u);
    EXPECT_EQ(form.BlocksStored(), 0u) << "a block counts once its last part is in";

    input.pushSamples(std::vector<std::int16_t>(kBlock - 2 * kPart, -5)); // the rest of the block
    std::fill(expected.begin() + 2 * kPart, expected.end(), std::int16_t{-5});
    ASSERT_TRUE(waitUntil([&] { return readStore(form) == expected; }));
    EXPECT_TRUE(waitUntil([&] { return form.BlocksStored() == 1u; }));
    EXPECT_EQ(form.PartsStored(), static_cast<std::uint64_t>(WaveInForm::kParts));
}

TEST_F(WaveInFormTest, PushedBlockIsReadableInOrder)
{
    ASSERT_TRUE(form.Start());
    const std::vector<std::int16_t> first = rampBlock();
    pushBlockAndWait(first);
    // The block goes back to the device: the next one replaces it.
    pushBlockAndWait(rampBlock(7));
    EXPECT_EQ(input.openPortCount(), 1u);
}

TEST_F(WaveInFormTest, GetSampleIndexes)
{
    ASSERT_TRUE(form.Start());
    const std::vector<std::int16_t> block = rampBlock();
    pushBlockAndWait(block);

    struct Case {
        const char* name;
        int index;
        bool found;
        std::int16_t expected;
    };
    const std::int16_t untouched = 12345;
    const Case cases[] = {
        {"zero", 0, false, untouched},
        {"first", 1, true, block.front()},
        {"second", 2, true, block[1]},
        {"last", 2048, true, block.back()},
        {"one past the end", 2049, false, untouched},
        {"minus one", -1, false, untouched},
        {"most negative", INT_MIN, false, untouched},
        {"largest", INT_MAX, false, untouched},
    };
    for (const Case& c : cases) {
        std::int16_t value = untouched;
        EXPECT_EQ(form.GetSample(value, c.index), c.found) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(WaveInFormTest, FullScaleSamplesComeBackUnchanged)
{
    ASSERT_TRUE(form.Start());
    std::vector<std::int16_t> block(kBlock, 0);
    block[0] = -32768;
    block[1] = 32767;
    block[2] = -1;
    block[3] = 256;
    block[kBlock - 1] = 255;
    pushBlockAndWait(block);
}

TEST_F(WaveInFormTest, SecondStartClosesAndReopens)
{
    ASSERT_TRUE(form.Start());
    pushBlockAndWait(rampBlock());

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(form.Start());
    const auto elapsed = std::chrono::steady_clock::now() - before;
    // The stop sequence pauses 50 ms: a lower bound, not a speed check.
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_EQ(input.openPortCount(), 1u) << "the first device was not closed";

    // The last block stays until the reopened device returns a new one.
    EXPECT_EQ(readStore(form), rampBlock());
    pushBlockAndWait(rampBlock(3));
}

// A reader of every sample once (the level readout) gets the parts stored
// since it last looked, in order: a part at a time, several at once, across a
// restart in the middle of a block, and only the newest block's worth, as
// not following on, when it fell behind.
TEST_F(WaveInFormTest, NewSamplesComeOnceInOrderAndSayWhenSomeWentUnread)
{
    constexpr std::size_t kPart = WaveInForm::kPartSamples;
    std::int16_t next = -15000;
    auto parts = [&](std::size_t count) {
        std::vector<std::int16_t> samples(count * kPart);
        for (std::int16_t& sample : samples)
            sample = next++;
        return samples;
    };
    std::uint64_t seen = 0;
    std::array<std::int16_t, kBlock> out{};
    // No more than the device has queued at a time: three parts.
    auto pushAndTake = [&](const std::vector<std::int16_t>& pushed) {
        for (std::size_t from = 0; from < pushed.size(); from += 3 * kPart) {
            const std::size_t part = std::min(3 * kPart, pushed.size() - from);
            const std::uint64_t target = form.PartsStored() + part / kPart;
            input.pushSamples(std::vector<std::int16_t>(pushed.begin() + static_cast<std::ptrdiff_t>(from),
                                                        pushed.begin() + static_cast<std::ptrdiff_t>(from + part)));
            EXPECT_TRUE(waitUntil([&] { return form.PartsStored() == target; }));
        }
        return form.TakeNewSamples(seen, out);
    };
    auto taken = [&](const WaveInForm::NewSamples& fresh) {
        return std::vector<std::int16_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(fresh.count));
    };

    ASSERT_TRUE(form.Start());
    EXPECT_EQ(form.TakeNewSamples(seen, out).count, 0u) << "nothing stored yet";
    for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{2}}) {
        const std::vector<std::int16_t> pushed = parts(count);
        const WaveInForm::NewSamples fresh = pushAndTake(pushed);
        EXPECT_EQ(taken(fresh), pushed) << count << " parts";
        EXPECT_TRUE(fresh.followsOn) << count << " parts";
    }
    EXPECT_EQ(form.TakeNewSamples(seen, out).count, 0u) << "each sample once";

    // Six parts are in, two into the second block. A restart's stream does
    // not follow on, and its first part is at the store's first place.
    const std::vector<std::int16_t> unread = parts(1);
    pushAndTake(unread);
    seen -= 1;
    ASSERT_TRUE(form.Start());
    const std::vector<std::int16_t> afterRestart = parts(2);
    const WaveInForm::NewSamples fresh = pushAndTake(afterRestart);
    EXPECT_EQ(taken(fresh), afterRestart) << "not the part left unread before the restart";
    EXPECT_FALSE(fresh.followsOn);
    const std::vector<std::int16_t> store = readStore(form);
    EXPECT_EQ(std::vector<std::int16_t>(store.begin(), store.begin() + 2 * kPart), afterRestart);
    EXPECT_TRUE(pushAndTake(parts(1)).followsOn);

    const std::vector<std::int16_t> missed = parts(6);
    const WaveInForm::NewSamples behind = pushAndTake(missed);
    EXPECT_EQ(taken(behind), std::vector<std::int16_t>(missed.end() - kBlock, missed.end()));
    EXPECT_FALSE(behind.followsOn);
}

struct FailureCase {
    const char* name;
    std::function<void(SimulatedWaveIn&)> inject;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaveInFormFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WaveInFormFailureTest, StartAnswersFalseAndLeavesNothingRunning)
{
    SimulatedWaveIn input;
    WaveInForm form(input);
    GetParam().inject(input);
    const int threadsBefore = threadCount();

    EXPECT_FALSE(form.Start());
    EXPECT_EQ(input.openPortCount(), 0u);
    EXPECT_EQ(threadCount(), threadsBefore) << "a capture thread was left behind";
    EXPECT_EQ(readStore(form), std::vector<std::int16_t>(kBlock, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WaveInFormFailureTest,
    ::testing::Values(FailureCase{"NoDevice", [](SimulatedWaveIn& in) { in.setDeviceCount(0); }},
                      FailureCase{"FormatRefused", [](SimulatedWaveIn& in) { in.setRefuseFormat(true); }},
                      FailureCase{"OpenRefused", [](SimulatedWaveIn& in) { in.setRefuseOpen(true); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(WaveInFormLifetime, DestructionClosesTheDeviceAndEndsTheThread)
{
    SimulatedWaveIn input;
    const int threadsBefore = threadCount();
    {
        WaveInForm form(input);
        ASSERT_TRUE(form.Start());
        EXPECT_EQ(input.openPortCount(), 1u);
        EXPECT_EQ(threadCount(), threadsBefore + 1);
        input.pushSamples(std::vector<std::int16_t>(100, 5)); // a block half filled
    }
    EXPECT_EQ(input.openPortCount(), 0u);
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(WaveInFormTest, FailedStartAfterMonitoringClosesTheOldDevice)
{
    ASSERT_TRUE(form.Start());
    pushBlockAndWait(rampBlock());
    input.setRefuseOpen(true);

    EXPECT_FALSE(form.Start());
    EXPECT_EQ(input.openPortCount(), 0u);
    EXPECT_EQ(readStore(form), rampBlock()) << "the last block must stay";
}

TEST_F(WaveInFormTest, LostDeviceKeepsWhatItCapturedAndNextStartRecovers)
{
    ASSERT_TRUE(form.Start()); // the block is queued when Start returns
    input.pushSamples(std::vector<std::int16_t>(1000, -7));
    input.loseDevice(); // returns the block with its 1000 samples

    std::vector<std::int16_t> expected(kBlock, 0);
    std::fill_n(expected.begin(), 1000, std::int16_t{-7});
    ASSERT_TRUE(waitUntil([&] { return readStore(form) == expected; }));

    ASSERT_TRUE(form.Start());
    pushBlockAndWait(rampBlock(11));
}

} // namespace
} // namespace sg::monitor
