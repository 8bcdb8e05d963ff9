#include "record/CWaveRecorder.h"

#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace sg::record;
using sg::audio::PortError;
using sg::audio::SimulatedWaveIn;
using sg::audio::WaveBuffer;
using sg::audio::WaveInPort;

namespace {

// A simulated port whose prepare first runs `onPrepare` and whose reset
// first runs `onReset`: a recorder that queues its next buffer from its
// callback, or that stops, is watched right in that step.
struct PortWatch {
    std::function<void()> onPrepare;
    std::function<void()> onReset; // runs once
};

class WatchedPort final : public WaveInPort {
public:
    explicit WatchedPort(PortWatch& watch) : watch_(watch) {}
    std::unique_ptr<WaveInPort> inner;

    sg::audio::PcmFormat format() const override { return inner->format(); }
    PortError prepare(WaveBuffer& buffer) override
    {
        if (watch_.onPrepare)
            watch_.onPrepare();
        return inner->prepare(buffer);
    }
    PortError unprepare(WaveBuffer& buffer) override { return inner->unprepare(buffer); }
    PortError queue(WaveBuffer& buffer) override { return inner->queue(buffer); }
    PortError start() override { return inner->start(); }
    PortError stop() override { return inner->stop(); }
    PortError reset() override
    {
        if (watch_.onReset)
            std::exchange(watch_.onReset, nullptr)();
        return inner->reset();
    }
    PortError close() override { return inner->close(); }
    std::uint64_t droppedFrames() const override { return inner->droppedFrames(); }
    PortError health() const override { return inner->health(); }

private:
    PortWatch& watch_;
};

// Opens watched ports on a simulated input; the handler sees the watched
// port, so the recorder's calls from its callback go through it too.
class WatchedInput final : public sg::audio::WaveInSystem {
public:
    SimulatedWaveIn simulated;
    PortWatch watch;

    unsigned deviceCount() override { return simulated.deviceCount(); }
    std::vector<sg::audio::InputDevice> devices() override { return simulated.devices(); }
    PortError queryFormat(unsigned device, const sg::audio::PcmFormat& format) override
    {
        return simulated.queryFormat(device, format);
    }
    PortError open(unsigned device, const sg::audio::PcmFormat& format, sg::audio::PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override
    {
        auto watched = std::make_unique<WatchedPort>(watch);
        WatchedPort* outer = watched.get();
        const PortError e = simulated.open(
            device, format,
            [outer, handler](WaveInPort&, sg::audio::PortMessage message, WaveBuffer* buffer) {
                handler(*outer, message, buffer);
            },
            watched->inner);
        if (e != PortError::ok)
            return e;
        port = std::move(watched);
        return e;
    }
};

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

namespace {

// A capture of 1 ch / 8000 Hz / 8 bit in 4096-byte buffers.
bool startMono8000(CWaveRecorder& recorder)
{
    recorder.SetFormat(1, 8000, 8);
    return recorder.OpenDevice() && recorder.BeginCapture(4096);
}

} // namespace

// The callback makes the returned buffer's slot ready again before it queues
// it: a healthy capture read at that moment must not look as if its input
// had gone (the window would report a lost input with the port's error "ok").
TEST(RecorderCapturing, StaysCapturingWhileTheCallbackQueuesTheNextBuffer)
{
    WatchedInput input;
    CWaveRecorder recorder{input};
    std::atomic<bool> watching{false};
    std::atomic<int> requeues{0};
    std::atomic<int> seenEnded{0};
    input.watch.onPrepare = [&] {
        if (!watching)
            return;
        ++requeues;
        if (!recorder.IsCapturing())
            ++seenEnded;
    };
    ASSERT_TRUE(startMono8000(recorder));
    watching = true;
    const std::vector<std::byte> bytes(5 * 4096, std::byte{0x40});
    input.simulated.pushBytes(bytes); // five buffers return, each replaced from the callback
    watching = false;
    EXPECT_EQ(requeues.load(), 5);
    EXPECT_EQ(seenEnded.load(), 0);
    EXPECT_TRUE(recorder.IsCapturing());
    EXPECT_EQ(recorder.TotalFrames(), 5 * 4096u);
}

// A lost input gives every buffer back: then, and only then, the capture has ended.
TEST(RecorderCapturing, EndsWhenTheInputGivesEveryBufferBack)
{
    SimulatedWaveIn input;
    CWaveRecorder recorder{input};
    ASSERT_TRUE(startMono8000(recorder));
    const std::vector<std::byte> bytes(100, std::byte{0x40});
    input.pushBytes(bytes);
    ASSERT_TRUE(recorder.IsCapturing());
    input.loseDevice();
    EXPECT_FALSE(recorder.IsCapturing());
    EXPECT_EQ(recorder.TotalFrames(), 100u);
}

// Once the capture is told to stop, the callback queues no buffer: what the
// input still sends before the port is reset is past the take's end, not
// frames lost from it.
TEST(RecorderDrops, FramesSentAfterTheStopAreNotCountedAsDropped)
{
    WatchedInput input;
    CWaveRecorder recorder{input};
    ASSERT_TRUE(startMono8000(recorder));
    input.watch.onReset = [&] {
        const std::vector<std::byte> late(3 * 4096, std::byte{0x40});
        input.simulated.pushBytes(late); // two buffers fill, the rest finds none
    };
    ASSERT_TRUE(recorder.ResetDevice());
    EXPECT_EQ(recorder.TotalFrames(), 2 * 4096u);
    EXPECT_EQ(recorder.DroppedFrames(), 0u);
    ASSERT_TRUE(recorder.CloseDevice());
    EXPECT_EQ(recorder.DroppedFrames(), 0u);
}
