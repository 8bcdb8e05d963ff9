#include "record/CWaveRecorder.h"

#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace sg::record;
using sg::audio::SimulatedWaveIn;

namespace {

class RecorderTest : public ::testing::Test {
protected:
    void open(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
    {
        recorder.SetFormat(channels, rate, bits);
        ASSERT_TRUE(recorder.OpenDevice());
        ASSERT_TRUE(recorder.BeginCapture(4096));
    }
    void pushBytes(std::size_t n, std::uint8_t value = 0x5A)
    {
        const std::vector<std::byte> bytes(n, static_cast<std::byte>(value));
        system.pushBytes(bytes);
    }

    SimulatedWaveIn system;
    CWaveRecorder recorder{system};
};

} // namespace

TEST_F(RecorderTest, FreshRecorderDoesNothingAndSucceeds)
{
    EXPECT_FALSE(recorder.IsCapturing());
    EXPECT_TRUE(recorder.StopDevice());
    EXPECT_TRUE(recorder.StartDevice());
    EXPECT_TRUE(recorder.ResetDevice());
    EXPECT_TRUE(recorder.CloseDevice());
    EXPECT_EQ(system.openPortCount(), 0u);
}

TEST_F(RecorderTest, TrailingPartialFrameIsDropped)
{
    open(2, 44100, 16);
    pushBytes(4095);
    ASSERT_TRUE(recorder.StopDevice());
    EXPECT_EQ(recorder.TotalFrames(), 1023u);
    EXPECT_EQ(recorder.BlockCount(), 1u);
}

TEST_F(RecorderTest, PauseBringsThePartialBufferInAndKeepsTwoQueued)
{
    open(1, 8000, 8);
    pushBytes(100);
    ASSERT_TRUE(recorder.StopDevice());
    EXPECT_EQ(recorder.TotalFrames(), 100u);
    EXPECT_TRUE(recorder.IsCapturing());
    ASSERT_TRUE(recorder.StartDevice());
    pushBytes(2 * 4096); // both queued buffers fill
    EXPECT_EQ(recorder.TotalFrames(), 100u + 2 * 4096u);
    EXPECT_EQ(recorder.DroppedFrames(), 0u);
}

TEST_F(RecorderTest, AfterResetNothingIsQueuedAndStartAddsNothing)
{
    open(1, 8000, 8);
    pushBytes(10);
    ASSERT_TRUE(recorder.ResetDevice());
    EXPECT_FALSE(recorder.IsCapturing());
    EXPECT_TRUE(recorder.StartDevice());
    pushBytes(4096);
    EXPECT_EQ(recorder.TotalFrames(), 10u);
}

TEST_F(RecorderTest, BeginCaptureDiscardsTheOldTake)
{
    open(1, 8000, 8);
    pushBytes(5000);
    ASSERT_TRUE(recorder.BeginCapture(4096));
    EXPECT_EQ(recorder.TotalFrames(), 0u);
    EXPECT_EQ(recorder.BlockCount(), 0u);
}

TEST_F(RecorderTest, CollectTakeIsRepeatableAndEmptyTakeHasTheFormat)
{
    open(2, 22050, 16);
    const CWave empty = recorder.CollectTake();
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(empty.GetFormat().nBlockAlign, 4);
    EXPECT_EQ(empty.GetFormat().nSamplesPerSec, 22050u);

    pushBytes(3 * 4096 + 8, 0x11);
    ASSERT_TRUE(recorder.CloseDevice());
    const CWave first = recorder.CollectTake();
    const CWave second = recorder.CollectTake();
    ASSERT_EQ(first.GetCount(), 3 * 1024u + 2);
    ASSERT_EQ(second.GetCount(), first.GetCount());
    EXPECT_EQ(first.GetData(), second.GetData());
    EXPECT_EQ(recorder.TotalFrames(), first.GetCount());
    for (std::uint64_t i = 0; i < first.DataBytes(); ++i)
        ASSERT_EQ(first.GetData()[i], std::byte{0x11});
}

// The audio thread delivers in real time while the caller drives the
// recorder: the hand-over must hold (run under ThreadSanitizer).
TEST_F(RecorderTest, CallerAndAudioThreadShareTheTakeSafely)
{
    open(2, 44100, 16);
    system.startClock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        (void)recorder.TotalFrames();
        (void)recorder.IsCapturing();
        if (++round % 5 == 0) {
            ASSERT_TRUE(recorder.StopDevice());
            ASSERT_TRUE(recorder.StartDevice());
        }
        if (round % 17 == 0)
            (void)recorder.CollectTake();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(recorder.ResetDevice());
    system.stopClock();
    EXPECT_GT(recorder.TotalFrames(), 0u);
    EXPECT_EQ(recorder.CollectTake().GetCount(), recorder.TotalFrames());
}
