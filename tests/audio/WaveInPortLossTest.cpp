// The wave-in port contract when the input dies mid-capture: the queued
// buffers come back with what they hold, and the port refuses to go on, yet
// can still be reset and closed so that a take can be saved.
#include "PortTestKit.h"
#include "PrivatePulseServer.h"
#include "platform/audio/PulseWaveIn.h"

#include <gtest/gtest.h>

#include <vector>

namespace sg::audio::test {
namespace {

using namespace std::chrono_literals;

enum class Loss {
    injected,       // simulated: loseDevice()
    sourceUnloaded, // pulse: the capture source's module is unloaded (the server would move the stream)
    serverKilled,   // pulse: the server process dies
};

struct LossCase {
    const char* name;
    BackendKind backend;
    Loss loss;
    PortError health; // what health() says afterwards
};

class PortLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(PortLoss, QueuedBuffersComeBackWithWhatTheyHoldAndTheNextCommandFails)
{
    const LossCase& row = GetParam();
    std::unique_ptr<PrivatePulseServer> server;
    std::unique_ptr<WaveInSystem> system;
    SimulatedWaveIn* simulated = nullptr;
    std::optional<unsigned> lossyModule;
    if (row.backend == BackendKind::simulated) {
        auto input = std::make_unique<SimulatedWaveIn>(SignalSource::sine(1000.0));
        simulated = input.get();
        system = std::move(input);
    } else {
        if (!pulseTestsEnabled())
            GTEST_SKIP() << "needs PulseAudio (SONGGUO_TEST_PULSE)";
        // A server of this test's own: unloading and killing must not touch
        // the server other tests share.
        server = std::make_unique<PrivatePulseServer>();
        ASSERT_TRUE(server->running());
        lossyModule = server->loadModule("module-remap-source", "source_name=lossy master=nullsink.monitor");
        ASSERT_TRUE(lossyModule);
        ASSERT_EQ(server->pactl({"set-default-source", "lossy"}), 0);
        system = std::make_unique<PulseWaveIn>(server->address());
    }

    CaptureLog log;
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(system->open(0, kStereo16, log.handler(), port), PortError::ok);
    // A small first buffer shows when audio flows (an idle null sink starts
    // with a 2 s block); then 200 ms go into the first of three 1 s buffers.
    BufferSet first(1, 4096);
    BufferSet buffers(3, static_cast<std::uint32_t>(kStereo16.bytesPerSecond()));
    ASSERT_TRUE(first.prepareAndQueue(*port));
    ASSERT_TRUE(buffers.prepareAndQueue(*port));
    ASSERT_EQ(port->start(), PortError::ok);
    auto let = [&](std::chrono::milliseconds span) {
        if (simulated)
            simulated->advance(span);
        else
            std::this_thread::sleep_for(span);
    };
    for (int i = 0; i < 250 && log.dataCount() == 0; ++i)
        let(20ms);
    ASSERT_EQ(log.dataCount(), 1u);
    let(200ms);

    switch (row.loss) {
    case Loss::injected: simulated->loseDevice(); break;
    case Loss::sourceUnloaded: ASSERT_EQ(server->pactl({"unload-module", std::to_string(*lossyModule)}), 0); break;
    case Loss::serverKilled: server->kill(); break;
    }
    ASSERT_TRUE(log.waitForData(4, 5s)) << "every queued buffer comes back";

    auto data = log.dataEvents();
    ASSERT_EQ(data.size(), 4u);
    data.erase(data.begin()); // the small first buffer
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(data[i].buffer, &buffers[i]) << "in queue order";
    EXPECT_GT(data[0].bytes, 0u) << "the head keeps what was captured before the loss";
    EXPECT_EQ(data[0].bytes % 4u, 0u);
    EXPECT_EQ(data[1].bytes, 0u);
    EXPECT_EQ(data[2].bytes, 0u);
    EXPECT_EQ(port->health(), row.health);

    EXPECT_EQ(port->start(), PortError::deviceLost);
    EXPECT_EQ(port->stop(), PortError::deviceLost);
    EXPECT_EQ(port->prepare(buffers[0]), PortError::deviceLost);
    EXPECT_EQ(port->queue(buffers[0]), PortError::deviceLost);
    // Teardown still works on a dead port.
    EXPECT_EQ(port->unprepare(buffers[0]), PortError::ok);
    EXPECT_EQ(port->reset(), PortError::ok);
    EXPECT_EQ(port->close(), PortError::ok);
    EXPECT_EQ(log.count(PortMessage::closed), 1u);
}

const LossCase kLosses[] = {
    {"injected_simulated", BackendKind::simulated, Loss::injected, PortError::deviceLost},
    {"sourceUnloaded_pulse", BackendKind::pulse, Loss::sourceUnloaded, PortError::deviceLost},
    {"serverKilled_pulse", BackendKind::pulse, Loss::serverKilled, PortError::serverGone},
};

std::vector<LossCase> lossesUnderTest()
{
    std::vector<LossCase> cases;
    for (const LossCase& c : kLosses) {
        if (c.backend == kBackendUnderTest)
            cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Backends, PortLoss, ::testing::ValuesIn(lossesUnderTest()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sg::audio::test
