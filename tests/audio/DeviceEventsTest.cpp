// The audio server's input events seen through PulseWaveIn (the test
// servers, "pulse"), and the id the selected input stands for (engine).
#include "platform/audio/DeviceEvents.h"
#include "PrivatePulseServer.h"
#include "ServerControl.h"
#include "platform/audio/DeviceChoice.h"
#include "platform/audio/PulseWaveIn.h"
#include "platform/audio/SelectableInput.h"
#include "platform/audio/ServerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace sg::audio {
namespace {

using namespace std::chrono_literals;
namespace control = sg::test;
using control::SpareInput;

bool listed(const std::optional<std::vector<InputDevice>>& inputs, const std::string& id)
{
    return inputs && std::ranges::any_of(*inputs, [&](const InputDevice& d) { return d.id == id; });
}

std::string firstOf(const std::optional<std::vector<InputDevice>>& inputs)
{
    return inputs && !inputs->empty() ? inputs->front().id : std::string{};
}

class PulseDeviceEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!control::testServerRunning())
            GTEST_SKIP() << "needs the test servers (scripts/test-servers.sh)";
        events_ = system_.deviceEvents();
        ASSERT_NE(events_, nullptr);
        ASSERT_TRUE(control::waitUntil([&] { return events_->snapshot().has_value(); }, 2s));
    }

    PulseWaveIn system_;
    DeviceEvents* events_ = nullptr;
};

// Each change shows in the snapshot, with a new generation, well within a
// second.
TEST_F(PulseDeviceEvents, PlugUnplugAndDefaultChangeShowInTheSnapshot)
{
    SpareInput spare("sg_events_mic");
    ASSERT_TRUE(spare.plugged());
    EXPECT_TRUE(control::waitUntil([&] { return listed(events_->snapshot(), "sg_events_mic"); }, 1s));

    std::uint64_t before = events_->generation();
    ASSERT_TRUE(spare.unplug());
    EXPECT_TRUE(control::waitUntil([&] { return !listed(events_->snapshot(), "sg_events_mic"); }, 1s));
    EXPECT_GT(events_->generation(), before);
    EXPECT_FALSE(listed(numberedDevices(system_.devices()), "sg_events_mic")) << "devices() answers from the events";

    ASSERT_TRUE(spare.plug());
    ASSERT_TRUE(control::waitUntil([&] { return listed(events_->snapshot(), "sg_events_mic"); }, 1s));
    before = events_->generation();
    ASSERT_TRUE(control::pactl({"set-default-source", "sg_events_mic"}));
    EXPECT_TRUE(control::waitUntil([&] { return firstOf(events_->snapshot()) == "sg_events_mic"; }, 1s));
    EXPECT_GT(events_->generation(), before);
    EXPECT_EQ(system_.deviceId(0), "sg_events_mic");
}

// A source's own changes (here: a stream starting on it) are no news.
TEST_F(PulseDeviceEvents, AStreamOnASourceIsNoChange)
{
    const std::uint64_t before = events_->generation();
    std::unique_ptr<WaveInPort> port;
    ASSERT_EQ(system_.open(
                  0, {1, 8000, 8}, [](auto&, auto, auto*) {}, port),
              PortError::ok);
    ASSERT_EQ(port->start(), PortError::ok);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(events_->generation(), before);
}

// With the server frozen the device list answers at once from what was
// heard, and an open ends within its bounded wait, waiting through the
// thread's own waiter.
TEST_F(PulseDeviceEvents, FrozenServerNeverHoldsTheCaller)
{
    test::PrivatePulseServer server;
    if (!server.running())
        GTEST_SKIP() << "needs a PulseAudio of the test's own";
    PulseWaveIn system(server.address());
    ASSERT_TRUE(control::waitUntil([&] { return listed(system.deviceEvents()->snapshot(), "mic"); }, 2s));
    std::atomic<int> waits{0};
    setServerWaiter(std::this_thread::get_id(), [&](const std::function<bool()>& finished, auto timeout) {
        ++waits;
        return control::waitUntil(finished, timeout);
    });
    control::FrozenServer frozen(server.pid());
    ASSERT_TRUE(frozen.frozen());

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(system.devices().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a question to the server would time out";

    start = std::chrono::steady_clock::now();
    std::unique_ptr<WaveInPort> port;
    EXPECT_NE(system.open(
                  0, {1, 8000, 8}, [](auto&, auto, auto*) {}, port),
              PortError::ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_GE(waits.load(), 1);
    setServerWaiter(std::this_thread::get_id(), nullptr);
}

// A server that died: the snapshot empties at once, and the device calls
// answer "none" without waiting while the watch tries to reconnect.
TEST_F(PulseDeviceEvents, ServerGoneEmptiesTheSnapshotAndNothingWaits)
{
    test::PrivatePulseServer server;
    if (!server.running())
        GTEST_SKIP() << "needs a PulseAudio of the test's own";
    PulseWaveIn system(server.address());
    DeviceEvents* events = system.deviceEvents();
    ASSERT_TRUE(control::waitUntil([&] { return listed(events->snapshot(), "mic"); }, 2s));
    const std::uint64_t before = events->generation();
    server.kill();
    EXPECT_TRUE(control::waitUntil([&] { return !events->snapshot().has_value(); }, 1s));
    EXPECT_GT(events->generation(), before);
    std::this_thread::sleep_for(500ms); // a few reconnection attempts
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(system.devices().empty());
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(system.open(
                  0, {1, 8000, 8}, [](auto&, auto, auto*) {}, port),
              PortError::serverGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// A small input system with a fixed list, for the choice's fallback.
class ListedInputs final : public WaveInSystem {
public:
    std::vector<InputDevice> inputs;
    unsigned deviceCount() override { return static_cast<unsigned>(inputs.size()); }
    std::vector<InputDevice> devices() override { return inputs; }
    PortError queryFormat(unsigned device, const PcmFormat&) override
    {
        return device < inputs.size() ? PortError::ok : PortError::noDevice;
    }
    PortError open(unsigned, const PcmFormat&, PortHandler, std::unique_ptr<WaveInPort>&) override
    {
        return PortError::openRefused;
    }
};

// The id device 0 stands for, which the window compares with the input its
// monitoring runs on.
struct SelectionCase {
    const char* name;
    std::optional<std::string> id;    // selectId
    std::optional<std::string> named; // selectNamed
    bool chosenPlugged;
    const char* deviceZero;
};

class SelectedInputId : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedInputId, DeviceZeroIsWhatTheSelectionStandsFor)
{
    const SelectionCase& c = GetParam();
    ListedInputs inner;
    inner.inputs = {{"usb", "USB headset", false}, {"builtin", "Built-in", true}};
    if (!c.chosenPlugged)
        inner.inputs.erase(inner.inputs.begin());
    SelectableInput selectable(inner);
    if (c.id)
        selectable.selectId(*c.id);
    if (c.named)
        selectable.selectNamed(*c.named);
    EXPECT_EQ(selectable.deviceId(0), c.deviceZero);
    EXPECT_EQ(selectable.deviceId(1), c.chosenPlugged ? "usb" : "");
}

const SelectionCase kSelectionCases[] = {
    {"NoChoiceIsTheDefault", std::nullopt, std::nullopt, true, "builtin"},
    {"PickedAndPlugged", "usb", std::nullopt, true, "usb"},
    {"PickedAndAbsentIsTheDefault", "usb", std::nullopt, false, "builtin"},
    {"NamedAndPlugged", std::nullopt, "USB", true, "usb"},
    {"NamedAndAbsentIsNone", std::nullopt, "USB", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectedInputId, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sg::audio
