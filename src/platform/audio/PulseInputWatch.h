#pragma once

#include "DeviceEvents.h"
#include "PulseHandles.h"
#include "PulseSources.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace sg::audio {

class PulseCore;
class PulseInputState;

// The server's input events for one PulseCore: subscribes to source and
// server changes, keeps the input list current, and has the core reconnect
// on its own when the server went away. Everything but the DeviceEvents
// calls runs with the mainloop lock held.
class PulseInputWatch final : public DeviceEvents {
public:
    explicit PulseInputWatch(PulseCore& core);
    ~PulseInputWatch() override; // mainloop lock held
    PulseInputWatch(const PulseInputWatch&) = delete;
    PulseInputWatch& operator=(const PulseInputWatch&) = delete;

    // The core's context became ready: subscribe and ask for the inputs.
    void contextReady(pa_context* context);
    // The core's context failed: no inputs, and try again shortly.
    void contextLost();

    // Passes the connection and every source, card, capture stream and
    // server event on to `state` from now on. Mainloop lock held.
    void follow(PulseInputState* state);

    std::uint64_t generation() const override { return generation_.load(); }
    std::optional<std::vector<InputDevice>> snapshot() const override;

    static constexpr std::chrono::milliseconds kReconnectPeriod{200};

private:
    static void onSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    static void onReconnectTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    void refresh(pa_context* context);
    void queryProgressed(); // loop thread
    void publish(std::optional<std::vector<InputDevice>> inputs);
    void dropQuery();
    void armReconnect(bool armed);

    PulseCore& core_;

    // Mainloop lock.
    pa_context* subscribed_ = nullptr;             // the context whose events arrive here
    std::unique_ptr<pulse::SourceQuery> query_;    // asked, not answered yet
    std::unique_ptr<pulse::SourceQuery> answered_; // kept until its callback has returned
    pulse::OperationHandle serverInfo_;
    pulse::OperationHandle sourceList_;
    bool refreshAgain_ = false; // an event came while a query ran
    pa_time_event* reconnect_ = nullptr;
    PulseInputState* follower_ = nullptr;

    mutable std::mutex snapshotMutex_; // guards snapshot_
    std::optional<std::vector<InputDevice>> snapshot_;
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace sg::audio
