// The wave-in port contract, run against every backend: the simulated input
// and the real PulseAudio server of the test environment (one test binary
// each, chosen by kBackendUnderTest).
#include "PortTestKit.h"

#include <gtest/gtest.h>

#include <tuple>

namespace sg::audio::test {
namespace {

using namespace std::chrono_literals;

// Turns a time span into a byte count of whole frames. It divides by 1000 before multiplying by
// blockAlign, so the frame count is cut down first and the result is always a whole number of
// frames. For example, 11025 Hz over 20 ms gives 220500 / 1000 = 220 frames (the half frame is
// dropped), so 440 bytes at a two-byte frame.
std::uint32_t bytesFor(const PcmFormat& format, std::chrono::milliseconds span)
{
    return static_cast<std::uint32_t>(format.sampleRate * span.count() / 1000 * format.blockAlign());
}

bool waitsFor(const std::unique_ptr<Backend>& backend, CaptureLog& log, std::size_t dataEvents)
{
    // Hands the result of letUntil straight back. Callers assert on it, so a wait that ends
    // without enough completions fails the test instead of reading short logs.
    return backend->letUntil([&] { return log.dataCount() >= dataEvents; });
}

// Starts capture with nothing queued and returns once audio reaches the port
// (shown by dropped frames): an idle null sink begins with one 2 s block.
void startFlowing(Backend& backend, WaveInPort& port)
{
    ASSERT_EQ(port.start(), PortError::ok);
    // Nothing is queued yet, so the first audio to arrive can only be dropped. A non-zero dropped
    // count is therefore the sign that audio flows, and buffers queued after this point meet live
    // audio.
    ASSERT_TRUE(backend.letUntil([&] { return port.droppedFrames() > 0; }));
}

// Gives every test a fresh backend, log and port for the one backend kind this binary tests.
class PortContract : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override
    {
        // The skip happens before makeBackend, so no pulse backend is built when those tests are
        // turned off.
        if (GetParam() == BackendKind::pulse && !pulseTestsEnabled())
            GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
        backend_ = makeBackend(GetParam());
    }

    void openStereo()
    {
        // Opens device 0 as 16-bit stereo, with the log's handler taking every message of the
        // port.
        ASSERT_EQ(backend_->system().open(0, kStereo16, log_.handler(), port_), PortError::ok);
        ASSERT_NE(port_, nullptr);
    }

    // Members are destroyed in reverse order: port_, then log_, then backend_. A port destroyed
    // while still open therefore delivers its last messages to a log that still exists, on a
    // backend that is still alive.
    std::unique_ptr<Backend> backend_;
    CaptureLog log_;
    std::unique_ptr<WaveInPort> port_;
};

std::string backendName(const ::testing::TestParamInfo<BackendKind>& info)
{
    return nameOf(info.param);
}

// --- completions: order, thread, whole frames, for a table of formats ---

struct FormatCase {
    const char* name;
    PcmFormat format;
};

// Each instance pairs the backend under test with one row of kFormats.
class PortContractFormats : public ::testing::TestWithParam<std::tuple<BackendKind, FormatCase>> {};

TEST_P(PortContractFormats, CompletionsArriveInQueueOrderOffTheCallerThreadInWholeFrames)
{
    const auto [kind, row] = GetParam();
    if (kind == BackendKind::pulse && !pulseTestsEnabled())
        GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
    auto backend = makeBackend(kind);
    CaptureLog log;
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(backend->system().open(0, row.format, log.handler(), port), PortError::ok);
    EXPECT_EQ(port->format(), row.format);

    // One byte more than 20 ms of whole frames: the odd byte must stay unused.
    const std::uint32_t align = static_cast<std::uint32_t>(row.format.blockAlign());
    // For 16-bit stereo at 44100 Hz: 882 frames × 4 = 3528 bytes, so each buffer is 3529 bytes
    // long. When a frame is a single byte, no odd byte can exist, so the length stays at whole
    // frames.
    const std::uint32_t wholeBytes = bytesFor(row.format, 20ms);
    BufferSet buffers(4, wholeBytes + (align > 1 ? 1 : 0));
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);
    // Waits for three of the four buffers only. The fourth stays queued, so that reset below has
    // something to hand back.
    ASSERT_TRUE(waitsFor(backend, log, 3));

    const auto events = log.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().message, PortMessage::opened) << "opened comes before any data";
    const auto data = log.dataEvents();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("completion " + std::to_string(i));
        EXPECT_EQ(data[i].buffer, &buffers[i]) << "queue order";
        // The odd byte at the end must never be filled; a full buffer reports exactly wholeBytes.
        EXPECT_EQ(data[i].bytes, wholeBytes) << "full, whole frames only";
        EXPECT_NE(data[i].thread, std::this_thread::get_id());
        // Only kDone and kQueued are masked, so other flag bits do not matter. A completed buffer
        // must be done and no longer queued.
        EXPECT_EQ(buffers[i].flags.load() & (WaveBuffer::kDone | WaveBuffer::kQueued), WaveBuffer::kDone);
    }
    EXPECT_NE(events.front().thread, std::this_thread::get_id());

    ASSERT_EQ(port->reset(), PortError::ok);
    // Read right after reset returns, with no waiting, so reset has to deliver the fourth buffer
    // before it returns.
    EXPECT_EQ(log.dataCount(), 4u);
    EXPECT_EQ(log.dataEvents().back().buffer, &buffers[3]);
    EXPECT_EQ(port->close(), PortError::ok);
}

const FormatCase kFormats[] = {
    {"stereo_44100_16bit", {2, 44100, 16}},
    {"mono_8000_8bit", {1, 8000, 8}},
    {"stereo_11025_8bit", {2, 11025, 8}},
    {"mono_22050_16bit", {1, 22050, 16}},
};

// Test names put the format row first and then the backend, e.g. mono_8000_8bit_ followed by
// nameOf(kind).
INSTANTIATE_TEST_SUITE_P(Backends, PortContractFormats,
                         ::testing::Combine(::testing::Values(kBackendUnderTest), ::testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "_" + nameOf(std::get<0>(info.param));
                         });

// --- stop, start, reset, close ---

TEST_P(PortContract, StopReturnsThePartialBufferAndCaptureGoesOnAfterStart)
{
    openStereo();
    // At 44100 Hz, 16-bit stereo: 11025 frames × 4 = 44100 bytes per buffer.
    const std::uint32_t length = bytesFor(kStereo16, 250ms);
    BufferSet buffers(3, length);
    // Flowing starts before anything is queued, so the 2 s block the idle sink begins with is
    // dropped. Otherwise it would fill all three 250 ms buffers at once, leaving no partial buffer
    // for stop to return.
    ASSERT_NO_FATAL_FAILURE(startFlowing(*backend_, *port_));
    ASSERT_TRUE(buffers.prepareAndQueue(*port_));
    // 100 ms into a 250 ms buffer, so the head buffer holds part of its length.
    backend_->let(100ms);

    ASSERT_EQ(port_->stop(), PortError::ok);
    // Returned before stop returned: no waiting here.
    auto data = log_.dataEvents();
    ASSERT_EQ(data.size(), 1u) << "only the partly filled buffer comes back";
    EXPECT_EQ(data[0].buffer, &buffers[0]);
    EXPECT_GT(data[0].bytes, 0u);
    EXPECT_LT(data[0].bytes, length);
    // 4 bytes is one frame of 16-bit stereo.
    EXPECT_EQ(data[0].bytes % 4u, 0u) << "whole frames";
    EXPECT_TRUE(buffers[1].flags.load() & WaveBuffer::kQueued);
    EXPECT_TRUE(buffers[2].flags.load() & WaveBuffer::kQueued);

    // 300 ms is longer than one buffer, so any capture while stopped would have completed the head
    // buffer and shown up here.
    backend_->let(300ms);
    EXPECT_EQ(log_.dataCount(), 1u) << "nothing is captured while stopped";

    ASSERT_EQ(port_->start(), PortError::ok);
    ASSERT_TRUE(waitsFor(backend_, log_, 2));
    data = log_.dataEvents();
    EXPECT_EQ(data[1].buffer, &buffers[1]);
    // After restarting, the next buffer fills to its full length, so capture resumes with the
    // queued buffers in order.
    EXPECT_EQ(data[1].bytes, length);

    ASSERT_EQ(port_->reset(), PortError::ok);
    EXPECT_EQ(log_.dataEvents().back().buffer, &buffers[2]);
    EXPECT_EQ(port_->close(), PortError::ok);
}

TEST_P(PortContract, StopWithNothingCapturedReturnsNothing)
{
    openStereo();
    // Nothing is started here, so the queued buffers never receive audio before stop.
    BufferSet buffers(2, bytesFor(kStereo16, 250ms));
    ASSERT_TRUE(buffers.prepareAndQueue(*port_));
    ASSERT_EQ(port_->stop(), PortError::ok);
    EXPECT_EQ(log_.dataCount(), 0u);
    ASSERT_EQ(port_->reset(), PortError::ok);
    EXPECT_EQ(port_->close(), PortError::ok);
}

class PortContractReset : public ::testing::TestWithParam<std::tuple<BackendKind, bool>> {};

TEST_P(PortContractReset, ResetReturnsEveryQueuedBufferInOrderAndCloseIsClean)
{
    // started picks between a port that has captured into its head buffer and one that was never
    // started.
    const auto [kind, started] = GetParam();
    if (kind == BackendKind::pulse && !pulseTestsEnabled())
        GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
    auto backend = makeBackend(kind);
    CaptureLog log;
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(backend->system().open(0, kStereo16, log.handler(), port), PortError::ok);
    BufferSet buffers(3, bytesFor(kStereo16, 250ms));
    if (started) {
        ASSERT_NO_FATAL_FAILURE(startFlowing(*backend, *port));
    }
    // In the started case, buffers are queued only after flowing, for the same reason as in the
    // stop test above.
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    if (started)
        backend->let(100ms);

    // Reset returns all three buffers before it returns; the log is read with no waiting.
    ASSERT_EQ(port->reset(), PortError::ok);
    const auto data = log.dataEvents();
    ASSERT_EQ(data.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("buffer " + std::to_string(i));
        EXPECT_EQ(data[i].buffer, &buffers[i]);
        EXPECT_EQ(buffers[i].flags.load() & (WaveBuffer::kDone | WaveBuffer::kQueued), WaveBuffer::kDone);
        // Unprepare succeeds once reset has taken the buffer off the queue.
        EXPECT_EQ(port->unprepare(buffers[i]), PortError::ok);
    }
    if (started)
        EXPECT_GT(data[0].bytes, 0u) << "the head keeps what it captured";
    else
        EXPECT_EQ(data[0].bytes, 0u);
    EXPECT_EQ(data[1].bytes, 0u);
    EXPECT_EQ(data[2].bytes, 0u);

    ASSERT_EQ(port->close(), PortError::ok);
    EXPECT_EQ(log.count(PortMessage::closed), 1u) << "delivered before close returned";
    EXPECT_EQ(log.events().back().message, PortMessage::closed);
    // After close, every call answers closed, including a second close.
    EXPECT_EQ(port->start(), PortError::closed);
    EXPECT_EQ(port->queue(buffers[0]), PortError::closed);
    EXPECT_EQ(port->reset(), PortError::closed);
    EXPECT_EQ(port->close(), PortError::closed);
    // Destroying the closed port must not send a second closed message.
    port.reset();
    EXPECT_EQ(log.count(PortMessage::closed), 1u) << "destroying a closed port says nothing more";
}

INSTANTIATE_TEST_SUITE_P(Backends, PortContractReset,
                         ::testing::Combine(::testing::Values(kBackendUnderTest), ::testing::Bool()),
                         [](const auto& info) {
                             // Names look like started_ or idle_ followed by the backend name.
                             return std::string(std::get<1>(info.param) ? "started_" : "idle_") +
                                    nameOf(std::get<0>(info.param));
                         });

TEST_P(PortContract, CloseWithQueuedBuffersAnswersStillQueuedAndKeepsThePortOpen)
{
    openStereo();
    BufferSet buffers(2, bytesFor(kStereo16, 250ms));
    ASSERT_TRUE(buffers.prepareAndQueue(*port_));
    // A close refused because buffers are still queued leaves the port fully working.
    EXPECT_EQ(port_->close(), PortError::stillQueued);
    EXPECT_EQ(log_.count(PortMessage::closed), 0u);
    EXPECT_EQ(port_->start(), PortError::ok) << "still open";
    ASSERT_EQ(port_->reset(), PortError::ok);
    EXPECT_EQ(log_.dataCount(), 2u);
    EXPECT_EQ(port_->close(), PortError::ok);
    EXPECT_EQ(log_.count(PortMessage::closed), 1u);
}

TEST_P(PortContract, DestroyingAnOpenPortReturnsItsBuffersAndCloses)
{
    openStereo();
    BufferSet buffers(2, bytesFor(kStereo16, 250ms));
    ASSERT_TRUE(buffers.prepareAndQueue(*port_));
    ASSERT_EQ(port_->start(), PortError::ok);
    // Destroying an open, started port returns its buffers and sends closed synchronously; both
    // are checked with no waiting.
    port_.reset();
    EXPECT_EQ(log_.dataCount(), 2u);
    EXPECT_EQ(log_.count(PortMessage::closed), 1u);
    EXPECT_EQ(buffers[1].flags.load() & WaveBuffer::kQueued, 0u);
}

TEST_P(PortContract, BufferMisuseIsRefused)
{
    openStereo();
    std::vector<std::byte> bytes(4096);
    WaveBuffer unprepared;
    unprepared.data = bytes.data();
    unprepared.length = 4096;
    // Queue requires a prior prepare, even for a buffer with valid memory.
    EXPECT_EQ(port_->queue(unprepared), PortError::invalidBuffer) << "queue before prepare";

    WaveBuffer noData;
    noData.length = 4096;
    EXPECT_EQ(port_->prepare(noData), PortError::invalidBuffer) << "null data";
    WaveBuffer tooSmall;
    tooSmall.data = bytes.data();
    tooSmall.length = 3; // less than one stereo 16-bit frame
    EXPECT_EQ(port_->prepare(tooSmall), PortError::invalidBuffer) << "shorter than one frame";

    WaveBuffer good;
    good.data = bytes.data();
    good.length = 4096;
    ASSERT_EQ(port_->prepare(good), PortError::ok);
    ASSERT_EQ(port_->queue(good), PortError::ok);
    // While a buffer is queued, queue, unprepare and prepare all answer stillQueued.
    EXPECT_EQ(port_->queue(good), PortError::stillQueued) << "queued twice";
    EXPECT_EQ(port_->unprepare(good), PortError::stillQueued);
    EXPECT_EQ(port_->prepare(good), PortError::stillQueued);
    ASSERT_EQ(port_->reset(), PortError::ok);
    EXPECT_EQ(port_->unprepare(good), PortError::ok);
    // Unprepare on a buffer that was never prepared succeeds.
    EXPECT_EQ(port_->unprepare(unprepared), PortError::ok) << "never prepared is fine";
    EXPECT_EQ(port_->close(), PortError::ok);
}

TEST_P(PortContract, FramesWithNoQueuedBufferAreCountedAsDropped)
{
    openStereo();
    ASSERT_EQ(port_->start(), PortError::ok);
    // With no buffer queued, every frame that arrives is counted as dropped.
    EXPECT_TRUE(backend_->letUntil([&] { return port_->droppedFrames() > 0; }));
    EXPECT_EQ(port_->health(), PortError::ok) << "dropping is reported, not fatal";
    ASSERT_EQ(port_->reset(), PortError::ok);
    EXPECT_EQ(port_->close(), PortError::ok);
}

// --- formats and devices ---

TEST_P(PortContract, FormatQueriesAnswerWithoutOpening)
{
    WaveInSystem& system = backend_->system();
    const unsigned count = system.deviceCount();
    ASSERT_GE(count, 1u);
    EXPECT_EQ(system.devices().size(), count);
    EXPECT_TRUE(system.devices().front().isDefault);
    EXPECT_EQ(system.queryFormat(0, kStereo16), PortError::ok);
    EXPECT_EQ(system.queryFormat(0, {1, 8000, 8}), PortError::ok);
    // Devices are numbered from 0, so count is one past the last device.
    EXPECT_EQ(system.queryFormat(count, kStereo16), PortError::noDevice);

    // Refused in turn: 3 channels, 0 channels, 48000 Hz, 24-bit, and 32-bit at 8000 Hz. Each is
    // refused by both the query and open.
    const PcmFormat refused[] = {{3, 44100, 16}, {0, 44100, 16}, {2, 48000, 16}, {2, 44100, 24}, {1, 8000, 32}};
    for (const PcmFormat& format : refused) {
        SCOPED_TRACE(std::to_string(format.channels) + " ch " + std::to_string(format.sampleRate) + " Hz " +
                     std::to_string(format.bitsPerSample) + " bit");
        EXPECT_EQ(system.queryFormat(0, format), PortError::formatRefused);
        std::unique_ptr<WaveInPort> port;
        EXPECT_EQ(system.open(0, format, log_.handler(), port), PortError::formatRefused);
        // A refused open leaves the out-parameter empty.
        EXPECT_EQ(port, nullptr);
    }
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(system.open(count, kStereo16, log_.handler(), port), PortError::noDevice);
    EXPECT_EQ(port, nullptr);
    EXPECT_TRUE(log_.events().empty()) << "a refused open never calls the handler";
}

TEST_P(PortContract, NoReachableInputMeansNoDevicesAndOpenFails)
{
    // Only requires a non-ok code, not a particular one, and requires that open returns at all.
    const auto system = makeUnreachableSystem(GetParam());
    EXPECT_EQ(system->deviceCount(), 0u);
    EXPECT_TRUE(system->devices().empty());
    EXPECT_NE(system->queryFormat(0, kStereo16), PortError::ok);
    std::unique_ptr<WaveInPort> port;
    EXPECT_NE(system->open(0, kStereo16, log_.handler(), port), PortError::ok); // returns: no hang
    EXPECT_EQ(port, nullptr);
    EXPECT_TRUE(log_.events().empty());
}

// --- a handler working its port from inside, as a recorder does ---

TEST_P(PortContract, HandlerRequeuesFromInsideAndCaptureIsContinuous)
{
    // Switched on before opening, so the handler puts every completed buffer straight back on the
    // queue from inside its own call.
    log_.requeueInHandler(true);
    openStereo();
    // 4096 bytes is 1024 frames of 16-bit stereo, about 23 ms at 44100 Hz. Two of them have to be
    // requeued fast enough that none of the audio is dropped.
    BufferSet buffers(2, 4096);
    ASSERT_TRUE(buffers.prepareAndQueue(*port_));
    ASSERT_EQ(port_->start(), PortError::ok);
    ASSERT_TRUE(waitsFor(backend_, log_, 20));
    ASSERT_EQ(port_->stop(), PortError::ok);
    // Turned off before reset, so the buffers that reset hands back are not queued again.
    log_.requeueInHandler(false);
    ASSERT_EQ(port_->reset(), PortError::ok);

    const auto data = log_.dataEvents();
    // The check stops two short of the end, where stop and reset hand buffers back.
    for (std::size_t i = 0; i + 2 < data.size(); ++i)
        EXPECT_EQ(data[i].buffer, &buffers[i % 2]) << "the two buffers alternate, completion " << i;
    EXPECT_EQ(port_->droppedFrames(), 0u) << "two requeued buffers keep up";
    EXPECT_EQ(port_->close(), PortError::ok);
}

// The binary's single backend kind drives every PortContract test.
INSTANTIATE_TEST_SUITE_P(Backends, PortContract, ::testing::Values(kBackendUnderTest), backendName);

} // namespace
} // namespace sg::audio::test
