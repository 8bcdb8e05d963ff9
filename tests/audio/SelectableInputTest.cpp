// The input a window selects (device 0 follows the pick, a missing pick falls
// back to the default, a --device text that names nothing opens nothing) and
// the device list kept off the caller's thread (a slow listing never holds
// the caller longer than it asked).
#include "platform/audio/SelectableInput.h"
#include "platform/audio/InputDeviceList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace sg::audio;
using namespace std::chrono_literals;

namespace {

// Lists given inputs (default second, as a server may), opens nothing but
// notes which one each open reached; a listing can be held at a gate until
// the test opens it, as a slow server would hold it.
class FakeInputs final : public WaveInSystem {
public:
    std::vector<InputDevice> listing{
        {"mic-a", "Mic A", false}, {"mic-b", "Mic B", true}, {"out.monitor", "Out", false}};
    std::atomic<int> listings{0};

    unsigned deviceCount() override { return static_cast<unsigned>(devices().size()); }
    std::vector<InputDevice> devices() override
    {
        {
            // The gate has a bound of its own so that a caller which wrongly
            // waits for the listing is seen failing, not hanging.
            std::unique_lock lock(mutex_);
            gateChanged_.wait_for(lock, 30s, [this] { return !gateShut_; });
        }
        ++listings;
        std::lock_guard lock(mutex_);
        return listing;
    }
    void shutGate()
    {
        std::lock_guard lock(mutex_);
        gateShut_ = true;
    }
    void openGate()
    {
        {
            std::lock_guard lock(mutex_);
            gateShut_ = false;
        }
        gateChanged_.notify_all();
    }
    PortError queryFormat(unsigned device, const PcmFormat&) override
    {
        return device < deviceCount() ? PortError::ok : PortError::noDevice;
    }
    PortError open(unsigned device, const PcmFormat&, PortHandler, std::unique_ptr<WaveInPort>&) override
    {
        std::lock_guard lock(mutex_);
        if (device >= listing.size())
            return PortError::noDevice;
        // Number 0 is the default, the rest in listing order without it.
        std::vector<InputDevice> numbered{listing[1], listing[0], listing[2]};
        opened = numbered[device].id;
        return PortError::openRefused; // nothing to hand out; the id is what counts
    }
    std::string lastOpened()
    {
        std::lock_guard lock(mutex_);
        return opened;
    }

private:
    std::mutex mutex_; // guards opened, gateShut_ and listing while a listing runs
    std::condition_variable gateChanged_;
    bool gateShut_ = false;
    std::string opened;
};

std::string openDefault(SelectableInput& input, FakeInputs& fake)
{
    std::unique_ptr<WaveInPort> port;
    if (input.open(0, kTakeFormat, nullptr, port) == PortError::noDevice)
        return "none";
    return fake.lastOpened();
}

TEST(SelectableInput, DeviceZeroFollowsThePick)
{
    struct Case {
        const char* pick; // null: the default; "!" prefix: a --device text; "?": the window's --device text
        const char* opened;
        std::optional<unsigned> inUse;
        bool followsDefault;
    };
    const Case cases[] = {
        {nullptr, "mic-b", 0u, true},
        {"mic-a", "mic-a", 1u, false},
        {"out.monitor", "out.monitor", 2u, false},
        {"usb-mic", "mic-b", 0u, false},
        {"!2", "out.monitor", 2u, false},
        {"!Mic A", "mic-a", 1u, false},
        {"!nothing", "none", std::nullopt, false},
        // The window listens to the default input while its --device is absent.
        {"?Mic A", "mic-a", 1u, false},
        {"?nothing", "mic-b", 0u, false},
    };
    for (const Case& c : cases) {
        FakeInputs fake;
        SelectableInput input(fake);
        if (c.pick && c.pick[0] == '!')
            input.selectNamed(c.pick + 1);
        else if (c.pick && c.pick[0] == '?')
            input.selectNamed(c.pick + 1, SelectableInput::WhenAbsent::openDefault);
        else
            input.selectId(c.pick ? std::optional<std::string>(c.pick) : std::nullopt);
        SCOPED_TRACE(c.pick ? c.pick : "(default)");
        EXPECT_EQ(openDefault(input, fake), c.opened);
        const std::vector<InputDevice> numbered{fake.listing[1], fake.listing[0], fake.listing[2]};
        EXPECT_EQ(input.inUse(numbered), c.inUse);
        EXPECT_EQ(input.followsDefault(), c.followsDefault);
    }
}

TEST(SelectableInput, OtherNumbersPassThroughAndAPickChangesTheNextOpen)
{
    FakeInputs fake;
    SelectableInput input(fake);
    std::unique_ptr<WaveInPort> port;
    (void)input.open(2, kTakeFormat, nullptr, port);
    EXPECT_EQ(fake.lastOpened(), "out.monitor");
    EXPECT_EQ(openDefault(input, fake), "mic-b");
    input.selectId("mic-a");
    EXPECT_EQ(input.selectedId(), std::optional<std::string>("mic-a"));
    EXPECT_EQ(openDefault(input, fake), "mic-a");
    input.selectNamed("mic-a");
    EXPECT_EQ(input.selectedId(), std::nullopt); // a --device text is no remembered pick
}

TEST(InputDeviceList, ListsInDeviceNumberOrder)
{
    FakeInputs fake;
    InputDeviceList list(fake);
    list.refresh();
    const std::vector<InputDevice> devices = list.latest(5s);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].id, "mic-b");
    EXPECT_EQ(devices[1].id, "mic-a");
    EXPECT_EQ(devices[2].id, "out.monitor");
}

TEST(InputDeviceList, ASlowListingHoldsTheCallerOnlyAsLongAsItAsks)
{
    FakeInputs fake;
    InputDeviceList list(fake);
    list.refresh();
    ASSERT_EQ(list.latest(5s).size(), 3u);

    fake.shutGate();
    fake.listing.pop_back();
    const int listedBefore = fake.listings.load();
    list.refresh();
    const std::vector<InputDevice> stale = list.latest(50ms);
    // The listing is still held at the gate: latest() came back without it.
    EXPECT_EQ(fake.listings.load(), listedBefore);
    EXPECT_EQ(stale.size(), 3u); // the last list there is
    fake.openGate();
    EXPECT_EQ(list.latest(5s).size(), 2u); // and the fresh one once it is in
}

} // namespace
