// Streams opened ahead, before their reader exists: the first open of the
// same input and format takes the one opened ahead, already running; an open
// on another input, or while the stream is still being opened, leaves it
// and it is closed; without a server nothing is opened ahead and the open
// reports as it always did. Against both backends.
#include "platform/audio/EarlyStreams.h"
#include "PortTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace sg::audio;
using namespace sg::audio::test;
using namespace std::chrono_literals;

namespace {

constexpr PcmFormat kLevelFormat{1, 11025, 16};
constexpr PcmFormat kCaptureFormat{1, 8000, 8};

// The system under the streams opened ahead: counts the opens that reach it
// and the ports alive, and can hold an open at a gate (a slow server).
class CountingInputs final : public WaveInSystem {
public:
    explicit CountingInputs(WaveInSystem& inner) : inner_(inner) {}

    std::atomic<int> opens{0};
    std::shared_ptr<std::atomic<int>> alive = std::make_shared<std::atomic<int>>(0);

    // Holds the opens at `sampleRate` (any: every open) until openGate.
    void shutGate(int sampleRate = 0)
    {
        std::lock_guard lock(mutex_);
        gateShut_ = true;
        gatedRate_ = sampleRate;
    }
    void openGate()
    {
        {
            std::lock_guard lock(mutex_);
            gateShut_ = false;
        }
        changed_.notify_all();
    }
    // True once `count` opens wait at the shut gate.
    bool waitForHeld(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return held_ >= count; });
    }

    unsigned deviceCount() override { return inner_.deviceCount(); }
    std::vector<InputDevice> devices() override { return inner_.devices(); }
    PortError queryFormat(unsigned device, const PcmFormat& format) override
    {
        return inner_.queryFormat(device, format);
    }
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override
    {
        {
            std::unique_lock lock(mutex_);
            if (gateShut_ && (gatedRate_ == 0 || gatedRate_ == format.sampleRate)) {
                ++held_;
                changed_.notify_all();
                changed_.wait_for(lock, 30s, [this] { return !gateShut_; });
                --held_;
            }
        }
        ++opens;
        std::unique_ptr<WaveInPort> opened;
        const PortError error = inner_.open(device, format, std::move(handler), opened);
        if (error == PortError::ok)
            port = std::make_unique<CountedPort>(std::move(opened), alive);
        return error;
    }

private:
    class CountedPort final : public WaveInPort {
    public:
        CountedPort(std::unique_ptr<WaveInPort> inner, std::shared_ptr<std::atomic<int>> alive)
            : inner_(std::move(inner)), alive_(std::move(alive))
        {
            ++*alive_;
        }
        ~CountedPort() override
        {
            inner_.reset();
            --*alive_;
        }
        PcmFormat format() const override { return inner_->format(); }
        void setLatency(Latency latency) override { inner_->setLatency(latency); }
        PortError prepare(WaveBuffer& b) override { return inner_->prepare(b); }
        PortError unprepare(WaveBuffer& b) override { return inner_->unprepare(b); }
        PortError queue(WaveBuffer& b) override { return inner_->queue(b); }
        PortError start() override { return inner_->start(); }
        void runAhead() override { inner_->runAhead(); }
        void refreshName() override { inner_->refreshName(); }
        PortError stop() override { return inner_->stop(); }
        PortError reset() override { return inner_->reset(); }
        PortError close() override { return inner_->close(); }
        std::uint64_t droppedFrames() const override { return inner_->droppedFrames(); }
        PortError health() const override { return inner_->health(); }

    private:
        std::unique_ptr<WaveInPort> inner_;
        std::shared_ptr<std::atomic<int>> alive_;
    };

    WaveInSystem& inner_;
    std::mutex mutex_; // guards the three fields below
    std::condition_variable changed_;
    bool gateShut_ = false;
    int gatedRate_ = 0; // 0: every open
    int held_ = 0;      // opens waiting at the gate
};

class EarlyStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kBackendUnderTest == BackendKind::pulse && !pulseTestsEnabled())
            GTEST_SKIP() << "needs a PulseAudio server (SONGGUO_TEST_PULSE)";
        backend_ = makeBackend(kBackendUnderTest);
        if (auto* simulated = dynamic_cast<SimulatedBackend*>(backend_.get()))
            simulated->input().setDeviceCount(2);
        counting_ = std::make_unique<CountingInputs>(backend_->system());
        early_ = std::make_unique<EarlyStreams>(*counting_);
    }

    // Queues `buffers`, starts, and lets audio flow until two came back.
    void captureTwo(WaveInPort& port, BufferSet& buffers, CaptureLog& log)
    {
        ASSERT_TRUE(buffers.prepareAndQueue(port));
        ASSERT_EQ(port.start(), PortError::ok);
        ASSERT_TRUE(backend_->letUntil([&] { return log.dataCount() >= 2; }));
    }

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<CountingInputs> counting_;
    std::unique_ptr<EarlyStreams> early_;
};

TEST_F(EarlyStreamsTest, TheFirstOpenOfEachFormatTakesTheStreamOpenedAhead)
{
    early_->openAhead(0, {kLevelFormat, kCaptureFormat});
    ASSERT_EQ(counting_->opens, 2);

    // Each port's log, and its buffers, outlive it: a port says `closed`
    // to its handler when it goes, and returns what is queued.
    CaptureLog levelLog;
    CaptureLog captureLog;
    CaptureLog againLog;
    BufferSet buffers(2, 1024);
    std::unique_ptr<WaveInPort> level;
    std::unique_ptr<WaveInPort> capture;
    ASSERT_EQ(early_->open(0, kCaptureFormat, captureLog.handler(), capture), PortError::ok);
    ASSERT_EQ(early_->open(0, kLevelFormat, levelLog.handler(), level), PortError::ok);
    EXPECT_EQ(counting_->opens, 2) << "both taken, none opened again";
    EXPECT_EQ(level->format(), kLevelFormat);
    EXPECT_EQ(capture->format(), kCaptureFormat);

    levelLog.requeueInHandler(true); // as the level monitor does: nothing is dropped for want of a buffer
    captureTwo(*level, buffers, levelLog);
    const std::vector<PortEvent> events = levelLog.events();
    EXPECT_EQ(events.front().message, PortMessage::opened) << "the reader hears opened before any data";
    EXPECT_EQ(levelLog.count(PortMessage::opened), 1u);
    EXPECT_EQ(level->droppedFrames(), 0u) << "nothing was dropped while it waited for its reader";
    EXPECT_EQ(captureLog.dataCount(), 0u) << "each reader hears only its own stream";

    // A later open of the same format is a new stream.
    std::unique_ptr<WaveInPort> again;
    ASSERT_EQ(early_->open(0, kLevelFormat, againLog.handler(), again), PortError::ok);
    EXPECT_EQ(counting_->opens, 3);
    levelLog.requeueInHandler(false);
    (void)level->reset(); // the buffers back before they go
}

TEST_F(EarlyStreamsTest, TheFirstStartFillsTheFirstBufferWithTheInputHeardWhileItWaited)
{
    early_->openAhead(0, {kLevelFormat});
    CaptureLog log;
    CaptureLog witnessLog;
    BufferSet buffers(2, 4096); // 186 ms each
    BufferSet witnessBuffers(3, 4096);
    std::unique_ptr<WaveInPort> level;
    std::unique_ptr<WaveInPort> witness;
    ASSERT_EQ(early_->open(0, kLevelFormat, log.handler(), level), PortError::ok);
    // A stream of the same input, started after it, hears more than both
    // buffers hold: the stream opened ahead has heard at least as much. (An
    // idle server may take a second or two to deliver to a new stream.)
    ASSERT_EQ(early_->open(0, kLevelFormat, witnessLog.handler(), witness), PortError::ok);
    ASSERT_TRUE(witnessBuffers.prepareAndQueue(*witness));
    ASSERT_EQ(witness->start(), PortError::ok);
    ASSERT_TRUE(backend_->letUntil([&] { return witnessLog.dataCount() >= 3; }));
    ASSERT_TRUE(buffers.prepareAndQueue(*level));

    ASSERT_EQ(level->start(), PortError::ok);
    EXPECT_EQ(level->droppedFrames(), 0u) << "what the first buffer did not take came before the start";
    ASSERT_EQ(level->stop(), PortError::ok); // at once: no input of its own could fill a buffer by now
    ASSERT_TRUE(log.waitForData(1, 10s));
    const std::vector<PortEvent> data = log.dataEvents();
    EXPECT_EQ(data.front().bytes, 4096u) << "the start filled the first buffer from what was held";
    (void)level->reset();
}

TEST_F(EarlyStreamsTest, AnOpenOnAnotherInputClosesEveryStreamOpenedAhead)
{
    early_->openAhead(0, {kLevelFormat, kCaptureFormat});
    ASSERT_EQ(*counting_->alive, 2);

    CaptureLog log;
    std::unique_ptr<WaveInPort> other;
    ASSERT_EQ(early_->open(1, kCaptureFormat, log.handler(), other), PortError::ok);
    EXPECT_EQ(counting_->opens, 3) << "opened on the input asked for";
    EXPECT_EQ(*counting_->alive, 1) << "both streams opened ahead closed, the new one open";

    // Neither is offered again, not even to an open on the first input.
    std::unique_ptr<WaveInPort> level;
    ASSERT_EQ(early_->open(0, kLevelFormat, log.handler(), level), PortError::ok);
    EXPECT_EQ(counting_->opens, 4);
}

TEST_F(EarlyStreamsTest, AStreamStillBeingOpenedIsNotWaitedForAndClosedOnceOpen)
{
    counting_->shutGate();
    std::thread ahead([this] { early_->openAhead(0, {kLevelFormat, kCaptureFormat}); });
    ASSERT_TRUE(counting_->waitForHeld(1));

    // The reader's open does not wait at the gate for the stream opened ahead.
    std::thread reader([this] {
        CaptureLog log;
        std::unique_ptr<WaveInPort> level;
        EXPECT_EQ(early_->open(0, kLevelFormat, log.handler(), level), PortError::ok);
        level.reset();
    });
    // The reader's open passed the stream by and went to the gate itself.
    ASSERT_TRUE(counting_->waitForHeld(2));
    counting_->openGate();
    reader.join();
    ahead.join();
    EXPECT_EQ(counting_->opens, 2) << "the reader's own, and the level stream opened ahead; no more ahead";
    EXPECT_EQ(*counting_->alive, 0) << "the level stream opened ahead was closed once open";
}

TEST_F(EarlyStreamsTest, AnOpenBeforeAnyStreamIsOpenedAheadEndsTheOpeningAhead)
{
    CaptureLog log;
    std::unique_ptr<WaveInPort> level;
    ASSERT_EQ(early_->open(0, kLevelFormat, log.handler(), level), PortError::ok);
    early_->openAhead(0, {kLevelFormat, kCaptureFormat});
    EXPECT_EQ(counting_->opens, 1) << "nothing opened ahead that nobody would take";
}

TEST_F(EarlyStreamsTest, AReadyStreamIsStillTakenAfterAnotherFormatPassedItsOwnBy)
{
    // The level stream is ready and the capture's is still being opened when
    // the capture's own open comes (monitoring opens 录音1 first).
    counting_->shutGate(kCaptureFormat.sampleRate);
    std::thread ahead([this] { early_->openAhead(0, {kLevelFormat, kCaptureFormat}); });
    ASSERT_TRUE(counting_->waitForHeld(1));
    CaptureLog log;
    std::unique_ptr<WaveInPort> capture;
    std::thread reader([&] { EXPECT_EQ(early_->open(0, kCaptureFormat, log.handler(), capture), PortError::ok); });
    ASSERT_TRUE(counting_->waitForHeld(2));
    counting_->openGate();
    reader.join();
    ahead.join();
    EXPECT_EQ(*counting_->alive, 2) << "the capture opened ahead was closed; the level one waits";

    std::unique_ptr<WaveInPort> level;
    ASSERT_EQ(early_->open(0, kLevelFormat, log.handler(), level), PortError::ok);
    EXPECT_EQ(counting_->opens, 3) << "the level stream taken, not opened again";
    EXPECT_EQ(*counting_->alive, 2);
}

TEST(EarlyStreamsWithoutInput, OpensNothingAheadAndTheOpenReportsAsBefore)
{
    if (kBackendUnderTest == BackendKind::pulse && !pulseTestsEnabled())
        GTEST_SKIP() << "needs a PulseAudio server (SONGGUO_TEST_PULSE)";
    const std::unique_ptr<WaveInSystem> unreachable = makeUnreachableSystem(kBackendUnderTest);
    std::unique_ptr<WaveInPort> direct;
    CaptureLog log; // never called (the open fails), but alive all the same
    const PortError expected = unreachable->open(0, kLevelFormat, log.handler(), direct);
    ASSERT_NE(expected, PortError::ok);

    EarlyStreams early(*unreachable);
    early.openAhead(0, {kLevelFormat, kCaptureFormat});
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(early.open(0, kLevelFormat, log.handler(), port), expected);
    EXPECT_EQ(port, nullptr);
}

} // namespace
