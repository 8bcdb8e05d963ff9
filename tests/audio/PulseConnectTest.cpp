// The connection to a sound server that takes it and never answers: every
// question after the first finds the attempt's time spent and answers at
// once, so a command that asks several (the device list, then a format)
// waits one connect timeout in all. Needs no running server.
#include "SilentServer.h"
#include "TempDir.h"
#include "platform/audio/PulseCore.h"
#include "platform/audio/PulseWaveIn.h"
#include "platform/audio/ServerWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sg::audio {
namespace {

using namespace std::chrono_literals;

// Counts the waits this thread is asked for, and waits each one out.
class CountedWaits {
public:
    CountedWaits()
    {
        setServerWaiter(std::this_thread::get_id(),
                        [this](const std::function<bool()>& finished, std::chrono::milliseconds timeout) {
                            asked_.push_back(timeout);
                            while (!finished())
                                std::this_thread::sleep_for(5ms);
                            return true;
                        });
    }
    ~CountedWaits() { setServerWaiter(std::this_thread::get_id(), nullptr); }
    CountedWaits(const CountedWaits&) = delete;
    CountedWaits& operator=(const CountedWaits&) = delete;

    [[nodiscard]] const std::vector<std::chrono::milliseconds>& asked() const { return asked_; }

private:
    std::vector<std::chrono::milliseconds> asked_; // this thread only
};

TEST(PulseConnect, ATimedOutAttemptIsNotWaitedOnAgain)
{
    const sg::test::TempDir folder;
    const sg::test::SilentServer server(folder.file("native"));
    ASSERT_TRUE(server.listening());
    PulseWaveIn system(server.address());
    const CountedWaits waits;

    // The device list first, as `devices` asks: one wait, the connect's.
    EXPECT_TRUE(system.devices().empty());
    ASSERT_EQ(waits.asked().size(), 1u);
    EXPECT_GT(waits.asked().front(), 0ms);
    EXPECT_LE(waits.asked().front(), PulseCore::kConnectTimeout);

    // Every later question on the same attempt: the same failure, no wait.
    EXPECT_EQ(system.queryFormat(0, kTakeFormat), PortError::serverGone);
    EXPECT_EQ(system.deviceCount(), 0u);
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(system.open(
                  0, kTakeFormat, [](WaveInPort&, PortMessage, WaveBuffer*) {}, port),
              PortError::serverGone);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(waits.asked().size(), 1u) << "a connection that had timed out was waited on again";
}

} // namespace
} // namespace sg::audio
