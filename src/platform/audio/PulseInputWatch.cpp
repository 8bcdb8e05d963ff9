/*
 * Watches the server for input changes and publishes the input list. When the context becomes
 * ready, it subscribes to source, server, card, capture-stream and sink events, asks for the list
 * and hands the context to the PulseInputState follower. Each event may refresh the list and is
 * always passed on to the follower. Answers go to snapshot_ under snapshotMutex_, and generation_
 * rises only when the list really differs. When the context is lost, the watch publishes no list
 * and arms a timer that asks the core to connect again.
 */
#include "PulseInputWatch.h"

#include "PulseCore.h"
#include "PulseInputState.h"

namespace sg::audio {

namespace {

// Compares only id, description and isDefault, in order, so changes in any other field never bump
// the generation. Two empty optionals are equal, and lists of different lengths are not.
bool sameInputs(const std::optional<std::vector<InputDevice>>& a, const std::optional<std::vector<InputDevice>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const InputDevice& x, const InputDevice& y) {
        return x.id == y.id && x.description == y.description && x.isDefault == y.isDefault;
    });
}

} // namespace

// The timer is created with a zero time and disarmed at once, so it cannot fire before a
// connection has been lost.
PulseInputWatch::PulseInputWatch(PulseCore& core) : core_(core)
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(core_.loop());
    timeval never{};
    reconnect_ = api->time_new(api, &never, &PulseInputWatch::onReconnectTime, this);
    armReconnect(false);
}

// Clearing the subscribe callback stops events from reaching this object once it is gone.
PulseInputWatch::~PulseInputWatch()
{
    dropQuery();
    if (subscribed_)
        pa_context_set_subscribe_callback(subscribed_, nullptr, nullptr);
    if (reconnect_) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(core_.loop());
        api->time_free(reconnect_);
    }
}

// The subscribe operation is released at once because its result is not needed. The list is asked
// before the follower hears of the context, for the ordering reason given in onSubscription.
void PulseInputWatch::contextReady(pa_context* context)
{
    armReconnect(false);
    subscribed_ = context;
    pa_context_set_subscribe_callback(context, &PulseInputWatch::onSubscription, this);
    pulse::OperationHandle(pa_context_subscribe(
        context,
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_CARD | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
                                            PA_SUBSCRIPTION_MASK_SINK),
        nullptr, nullptr));
    refresh(context);
    if (follower_)
        follower_->contextReady(context);
}

// An existing connection is handed over at once, so a late follower need not wait for a reconnect.
void PulseInputWatch::follow(PulseInputState* state)
{
    follower_ = state;
    if (follower_ && subscribed_)
        follower_->contextReady(subscribed_);
}

// A lost server publishes no list at all, rather than an empty one.
void PulseInputWatch::contextLost()
{
    dropQuery();
    subscribed_ = nullptr;
    if (follower_)
        follower_->contextLost();
    publish(std::nullopt);
    armReconnect(true);
}

// For example, a source's volume change (SOURCE with CHANGE) reaches only the follower. A new
// source (SOURCE with NEW) refreshes the list and also reaches the follower. A card event reaches
// only the follower.
void PulseInputWatch::onSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t, void* self)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    auto* watch = static_cast<PulseInputWatch*>(self);
    // A source's own changes (volume, running or idle), cards and capture
    // streams do not change the list. The list is asked first: the server
    // answers in order, so the state never shows news the list lacks.
    const bool listChanged = facility == PA_SUBSCRIPTION_EVENT_SERVER ||
                             (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE);
    if (listChanged)
        watch->refresh(context);
    if (watch->follower_)
        watch->follower_->serverChanged(context);
}

// Requests are coalesced: during a running query, only one more refresh is remembered.
void PulseInputWatch::refresh(pa_context* context)
{
    if (query_) {
        refreshAgain_ = true; // asked again once the running query answered
        return;
    }
    refreshAgain_ = false;
    answered_.reset();
    query_ = std::make_unique<pulse::SourceQuery>();
    query_->progressed = [this] { queryProgressed(); };
    // If the question cannot be sent, the query is dropped and no list is published.
    if (!pulse::askSources(context, *query_, serverInfo_, sourceList_))
        dropQuery();
}

void PulseInputWatch::queryProgressed()
{
    if (!query_ || !query_->complete())
        return;
    std::vector<InputDevice> inputs = pulse::orderInputs(*query_);
    // The query is still inside its own callback: free its handles, keep the
    // object until the callback returned.
    serverInfo_.reset();
    sourceList_.reset();
    answered_ = std::move(query_);
    publish(std::move(inputs));
    if (refreshAgain_ && subscribed_)
        refresh(subscribed_);
}

// The comparison and the store share one lock. generation_ rises after the lock is released and
// only on a real change, including to or from no list.
void PulseInputWatch::publish(std::optional<std::vector<InputDevice>> inputs)
{
    {
        std::lock_guard lock(snapshotMutex_);
        if (sameInputs(snapshot_, inputs))
            return;
        snapshot_ = std::move(inputs);
    }
    ++generation_;
}

void PulseInputWatch::dropQuery()
{
    pulse::cancelAndRelease(serverInfo_);
    pulse::cancelAndRelease(sourceList_);
    query_.reset();
    refreshAgain_ = false;
}

// Disarming passes a null time. Arming sets now plus kReconnectPeriod, converted to microseconds:
// 200 ms becomes 200000 µs.
void PulseInputWatch::armReconnect(bool armed)
{
    if (!reconnect_)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(core_.loop());
    if (!armed) {
        api->time_restart(reconnect_, nullptr);
        return;
    }
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(
        &when, static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(kReconnectPeriod).count()));
    api->time_restart(reconnect_, &when);
}

// Disarmed first, so one timer firing starts at most one connection attempt.
void PulseInputWatch::onReconnectTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* watch = static_cast<PulseInputWatch*>(self);
    watch->armReconnect(false);
    // A failure shows as a failed context, which arms the next try.
    if (!watch->core_.startConnecting())
        watch->armReconnect(true);
}

std::optional<std::vector<InputDevice>> PulseInputWatch::snapshot() const
{
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

} // namespace sg::audio
