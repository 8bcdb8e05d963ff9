// The sound server's library loaded from its module at the first use, as the
// window does: with the module beside the program, nothing of libpulse is
// mapped until the first call, and then the input and player are the real
// ones; without it (a broken installation), one line says why and the
// window sees no server, without a crash. This binary links no libpulse.
#include "platform/audio/PulseModule.h"
#include "ServerControl.h"
#include "SilentServer.h"
#include "platform/audio/ServerWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace sg::audio {
namespace {

using namespace std::chrono_literals;

std::string mappedFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

bool mapped(const std::string& name)
{
    return mappedFiles().find(name) != std::string::npos;
}

#ifdef SONGGUO_MODULE_BESIDE

TEST(PulseModule, LoadedAtTheFirstUseThenCapturesFromTheServer)
{
    if (!test::testServerRunning())
        GTEST_SKIP() << "needs the test servers (scripts/test-servers.sh)";
    const auto input = makeLoadedPulseInput();
    const auto player = makeLoadedPulseSoundPlayer();
    player->stopAll(); // nothing played yet: loads nothing
    ASSERT_FALSE(mapped("libpulse.so")) << "this test links no libpulse";
    EXPECT_FALSE(mapped(kPulseModuleName));

    ASSERT_GT(input->deviceCount(), 0u);
    EXPECT_TRUE(mapped(kPulseModuleName));
    EXPECT_TRUE(mapped("libpulse.so"));
    EXPECT_EQ(input->devices().size(), input->deviceCount());
    EXPECT_NE(input->deviceEvents(), nullptr);
    EXPECT_NE(input->serverInput(), nullptr);

    std::atomic<int> filled{0};
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(input->open(
                  0, {1, 11025, 16},
                  [&](WaveInPort&, PortMessage message, WaveBuffer*) {
                      if (message == PortMessage::data)
                          ++filled;
                  },
                  port),
              PortError::ok);
    std::vector<std::byte> bytes(2048);
    WaveBuffer buffer;
    buffer.data = bytes.data();
    buffer.length = static_cast<std::uint32_t>(bytes.size());
    ASSERT_EQ(port->prepare(buffer), PortError::ok);
    ASSERT_EQ(port->queue(buffer), PortError::ok);
    ASSERT_EQ(port->start(), PortError::ok);
    EXPECT_TRUE(test::waitUntil([&] { return filled > 0; }, 3s)) << "no input came from the server";
    EXPECT_EQ(port->reset(), PortError::ok);
    EXPECT_EQ(port->close(), PortError::ok);

    EXPECT_FALSE(player->play("/nonexistent/take.wav"));
}

// The window installs its waiter, and ends its waits at a stop signal, in
// the program's copy of ServerWait; the module carries a copy of its own. A
// server that takes the connection and never answers makes the module wait:
// that wait must be the program's waiter's.
TEST(PulseModule, ItsWaitsOnTheServerGoThroughTheProgramsWaiter)
{
    char folder[] = "/tmp/sg-silent-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    struct RemovedLast {
        const char* folder;
        ~RemovedLast() { rmdir(folder); }
    } removed{folder};
    const test::SilentServer server(std::string(folder) + "/native");
    ASSERT_TRUE(server.listening());
    const char* previous = std::getenv("PULSE_SERVER");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("PULSE_SERVER", server.address().c_str(), 1);

    std::atomic<int> waits{0};
    setServerWaiter(std::this_thread::get_id(), [&](const std::function<bool()>& finished, std::chrono::milliseconds) {
        ++waits;
        return finished(); // gives up at once
    });
    const auto input = makeLoadedPulseInput();
    EXPECT_EQ(input->deviceCount(), 0u);
    EXPECT_GT(waits.load(), 0) << "the module waited on its own";

    setServerWaiter(std::this_thread::get_id(), nullptr);
    if (saved)
        setenv("PULSE_SERVER", saved->c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

#else

TEST(PulseModuleMissing, NoServerOneLineAndNoCrash)
{
    const auto input = makeLoadedPulseInput();
    const auto player = makeLoadedPulseSoundPlayer();
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) { // the failed load says so once
        EXPECT_EQ(input->deviceCount(), 0u);
        EXPECT_TRUE(input->devices().empty());
        EXPECT_EQ(input->queryFormat(0, {1, 8000, 8}), PortError::serverGone);
        std::unique_ptr<WaveInPort> port;
        EXPECT_EQ(input->open(
                      0, {1, 8000, 8}, [](auto&, auto, auto*) {}, port),
                  PortError::serverGone);
        EXPECT_EQ(port, nullptr);
        EXPECT_TRUE(input->deviceId(0).empty());
        EXPECT_EQ(input->deviceEvents(), nullptr);
        EXPECT_EQ(input->serverInput(), nullptr);
        EXPECT_FALSE(player->play("/nonexistent/take.wav"));
        player->stopAll();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("songguo-mic: the sound server's library cannot be loaded: ", 0), 0u) << said;
    EXPECT_NE(said.find(kPulseModuleName), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_FALSE(mapped("libpulse.so"));
}

#endif

} // namespace
} // namespace sg::audio
