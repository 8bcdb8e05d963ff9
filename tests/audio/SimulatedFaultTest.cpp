// Faults and feeds that only the simulated input can produce on demand.
#include "PortTestKit.h"

#include <gtest/gtest.h>

namespace sg::audio::test {
namespace {

using namespace std::chrono_literals;

// One row of the open-fault table. inject puts the fault into a fresh input before querying; query
// and open are the answers expected from queryFormat and open.
struct OpenFault {
    const char* name;
    void (*inject)(SimulatedWaveIn&);
    PortError query; // queryFormat(0, stereo 16)
    PortError open;
};

class SimulatedOpenFault : public ::testing::TestWithParam<OpenFault> {};

// Every row must leave no port, nothing counted as open, and no handler event, whatever error open
// gives.
TEST_P(SimulatedOpenFault, OpenAnswersTheFaultAndCreatesNoPort)
{
    const OpenFault& row = GetParam();
    SimulatedWaveIn input;
    row.inject(input);
    CaptureLog log;
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(input.queryFormat(0, kStereo16), row.query);
    EXPECT_EQ(input.open(0, kStereo16, log.handler(), port), row.open);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(input.openPortCount(), 0u);
    EXPECT_TRUE(log.events().empty());
}

// A refused format is reported by the query as well as by open, while a refused open passes the
// query and fails only when opening.
const OpenFault kOpenFaults[] = {
    {"noDevice", [](SimulatedWaveIn& in) { in.setDeviceCount(0); }, PortError::noDevice, PortError::noDevice},
    {"formatRefused", [](SimulatedWaveIn& in) { in.setRefuseFormat(true); }, PortError::formatRefused,
     PortError::formatRefused},
    {"openRefused", [](SimulatedWaveIn& in) { in.setRefuseOpen(true); }, PortError::ok, PortError::openRefused},
};

// The name generator makes each row's name the test name, for example
// Faults/SimulatedOpenFault.noDevice.
INSTANTIATE_TEST_SUITE_P(Faults, SimulatedOpenFault, ::testing::ValuesIn(kOpenFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedFaults, ZeroByteCompletionReturnsTheHeadEmptyAndCaptureGoesOn)
{
    SimulatedWaveIn input;
    CaptureLog log;
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(input.open(0, kStereo16, log.handler(), port), PortError::ok);
    BufferSet buffers(2, 400);
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);
    // The head buffer completes with 0 bytes but still carries kDone, and capture continues with
    // the next buffer.
    input.completeEmpty();
    ASSERT_EQ(log.dataCount(), 1u);
    EXPECT_EQ(log.dataEvents()[0].buffer, &buffers[0]);
    EXPECT_EQ(log.dataEvents()[0].bytes, 0u);
    EXPECT_TRUE(buffers[0].flags.load() & WaveBuffer::kDone);

    // At 44100 Hz, 10 ms is 441 frames, and at 4 bytes per stereo 16-bit frame the 400-byte buffer
    // takes 100 of them.
    input.advance(10ms); // 441 frames: fills the 100-frame second buffer
    ASSERT_EQ(log.dataCount(), 2u);
    EXPECT_EQ(log.dataEvents()[1].buffer, &buffers[1]);
    EXPECT_EQ(log.dataEvents()[1].bytes, 400u);
    // The empty completion must not count as a fault on the port.
    EXPECT_EQ(port->health(), PortError::ok);
    EXPECT_EQ(port->close(), PortError::ok);
}

// expected turns the pushed 16-bit samples into the bytes the format must deliver.
struct FeedCase {
    const char* name;
    PcmFormat format;
    std::vector<std::byte> (*expected)(const std::vector<std::int16_t>&);
};

// Each sample is written to both channels, low byte first: -32000 is 0x8300 as unsigned, giving 00
// 83 00 83.
std::vector<std::byte> asStereo16(const std::vector<std::int16_t>& samples)
{
    std::vector<std::byte> out;
    for (const std::int16_t s : samples)
        for (int ch = 0; ch < 2; ++ch) {
            const auto u = static_cast<std::uint16_t>(s);
            out.push_back(static_cast<std::byte>(u & 0xFF));
            out.push_back(static_cast<std::byte>(u >> 8));
        }
    return out;
}

// Keeps the high byte and adds 128 for unsigned 8-bit: -32000 >> 8 is -125, which gives 3.
std::vector<std::byte> asMono8(const std::vector<std::int16_t>& samples)
{
    std::vector<std::byte> out;
    for (const std::int16_t s : samples)
        out.push_back(static_cast<std::byte>((s >> 8) + 128));
    return out;
}

class SimulatedFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(SimulatedFeed, PushedSamplesArriveUnchangedAcrossBufferBoundaries)
{
    const FeedCase& row = GetParam();
    SimulatedWaveIn input;
    CaptureLog log;
    // Each completed buffer is queued again from the handler, so two buffers carry all 70 frames.
    log.requeueInHandler(true);
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(input.open(0, row.format, log.handler(), port), PortError::ok);
    // 7 frames and, where a frame has several bytes, a stray byte per buffer
    // that is never written.
    const int align = row.format.blockAlign();
    // Stereo 16-bit has 4 bytes per frame, giving 29-byte buffers; mono 8-bit has 1, giving 7
    // bytes and no stray byte.
    BufferSet buffers(2, static_cast<std::uint32_t>(7 * align + (align > 1 ? 1 : 0)));
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);

    std::vector<std::int16_t> samples;
    // The samples run from -32000 up to 32653, inside the int16 range, and each value differs from
    // the last.
    for (int i = 0; i < 70; ++i)
        samples.push_back(static_cast<std::int16_t>(i * 937 - 32000));
    input.pushSamples(samples);

    // 70 frames at 7 per buffer make 10 completions.
    ASSERT_EQ(log.dataCount(), 10u);
    EXPECT_EQ(log.allData(), row.expected(samples));
    if (align > 1) {
        EXPECT_EQ(buffers[0].data[buffers[0].length - 1], std::byte{0xEE}) << "the stray byte stays untouched";
    }
    // Requeueing stops before reset, so the handler does not put buffers back while reset empties
    // the queue.
    log.requeueInHandler(false);
    ASSERT_EQ(port->reset(), PortError::ok);
    EXPECT_EQ(port->close(), PortError::ok);
}

const FeedCase kFeeds[] = {
    {"stereo16", {2, 44100, 16}, asStereo16},
    {"mono8", {1, 8000, 8}, asMono8},
};

INSTANTIATE_TEST_SUITE_P(Formats, SimulatedFeed, ::testing::ValuesIn(kFeeds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedFaults, AHandlerMayCallIntoTheInputWhileBeingFed)
{
    // The input's own lock is not held around handlers: a handler may ask it
    // things (here: how many ports are open) without deadlocking.
    SimulatedWaveIn input;
    std::atomic<unsigned> seen{0};
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(input.open(
                  0, kStereo16,
                  [&](WaveInPort&, PortMessage message, WaveBuffer*) {
                      if (message == PortMessage::data)
                          seen = input.openPortCount();
                  },
                  port),
              PortError::ok);
    BufferSet buffers(1, 400);
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);
    input.advance(10ms);
    // The answer is 1, the port whose handler is running.
    EXPECT_EQ(seen.load(), 1u);
    EXPECT_EQ(port->close(), PortError::ok);
}

} // namespace
} // namespace sg::audio::test
