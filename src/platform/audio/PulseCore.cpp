/*
 * Holds one PulseAudio connection on a threaded mainloop. connect and startConnecting create the
 * context and wait for it against a shared per-attempt deadline. watch, inputState and inputLevels
 * each build a follower on first call, and each starts the one before it, so the chain is always
 * complete. post queues port messages under ascending tickets; deliverPending runs them in order
 * on the loop thread, either from a once-unlocked callback or at the end of the loop's own
 * callbacks, and awaitDelivered sleeps on changed_ until a ticket is done. The destructor waits
 * for scheduled drains, then unhooks and frees the followers before the context.
 */
#include "PulseCore.h"

#include "PulseInputState.h"
#include "PulseInputWatch.h"
#include "PulsePeakStreams.h"
#include "PulsePort.h"
#include "PulseSources.h"

#include <algorithm>

namespace sg::audio {

PulseCore::PulseCore(std::string server, std::string applicationName)
    : server_(std::move(server)), applicationName_(std::move(applicationName)), loop_(pa_threaded_mainloop_new())
{
    if (loop_) {
        pa_threaded_mainloop_set_name(loop_.get(), "sg-pulse");
        // A loop that failed to start is dropped, so connect answers false and the destructor does
        // nothing.
        if (pa_threaded_mainloop_start(loop_.get()) < 0)
            loop_.reset();
    }
}

PulseCore::~PulseCore()
{
    if (!loop_)
        return;
    // Let scheduled drains finish before the loop stops (they use `this`).
    sleepFor([this] { return unlockedCallbacks_ == 0; }, std::chrono::seconds(5));
    {
        // Each follower is unhooked from the one it follows before any is destroyed, newest first.
        pulse::LoopLock lock(loop());
        retired_.clear();
        if (watch_)
            watch_->follow(nullptr);
        if (inputState_)
            inputState_->follow(nullptr);
        peaks_.reset();
        inputState_.reset();
        watch_.reset();
        context_.reset(); // ports are gone by now: the system outlives the ports it opened
    }
    // Done outside the lock, because freeing a threaded mainloop stops its thread, which must not
    // happen while the loop lock is held.
    loop_.reset();
}

bool PulseCore::inLoopThread() const
{
    return loop_ && pa_threaded_mainloop_in_thread(loop_.get());
}

void PulseCore::notifyWaiters()
{
    {
        // Taking and releasing mutex_ first means a waiter that checked its predicate under mutex_
        // is either already asleep or will see the new state, so the wakeup is not lost.
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

void PulseCore::onContextState(pa_context* context, void* self)
{
    auto* core = static_cast<PulseCore*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    core->contextState_ = state;
    // On failure or termination every open port is told the server is gone, and the resulting
    // messages are delivered right here on the loop thread.
    if (!PA_CONTEXT_IS_GOOD(state)) {
        for (PulsePort* port : core->ports_)
            port->lose(PortError::serverGone);
        core->deliverPending();
    }
    core->notifyWaiters();
    if (core->watch_ && state == PA_CONTEXT_READY)
        core->watch_->contextReady(context);
    else if (core->watch_ && !PA_CONTEXT_IS_GOOD(state))
        core->watch_->contextLost();
}

bool PulseCore::startConnecting()
{
    const pa_context_state_t state = contextState_.load();
    // A context that is ready or still connecting is reused, so concurrent callers share one
    // attempt and its deadline.
    if (context_ && PA_CONTEXT_IS_GOOD(state))
        return true;
    // Never connected, or the server went away: start over. Streams of the
    // old context keep their own reference to it.
    // A mixer shows this program's streams under its desktop entry's name and icon.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName_.c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kApplicationId);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, kApplicationId);
    context_.reset(
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop()), applicationName_.c_str(), properties));
    pa_proplist_free(properties);
    if (!context_)
        return false;
    // Registered before connecting, so no state change is missed.
    pa_context_set_state_callback(context_.get(), &PulseCore::onContextState, this);
    const char* server = server_.empty() ? nullptr : server_.c_str();
    // With PA_CONTEXT_NOAUTOSPAWN, no server is started when none runs. A failed connect marks the
    // state failed, so contextReady answers false.
    if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        contextState_ = PA_CONTEXT_FAILED;
        return false;
    }
    contextState_ = pa_context_get_state(context_.get());
    connectDeadline_ = std::chrono::steady_clock::now() + kConnectTimeout;
    return true;
}

bool PulseCore::connect()
{
    if (!loop_)
        return false;
    if (inLoopThread()) // a handler cannot wait for its own thread
        return contextReady();
    std::chrono::steady_clock::time_point deadline;
    {
        pulse::LoopLock lock(loop());
        if (contextState_.load() == PA_CONTEXT_READY)
            return true;
        if (!startConnecting())
            return false;
        // Copied out while locked, since connectDeadline_ is guarded by the loop lock.
        deadline = connectDeadline_;
    }
    // What is left of this attempt's time: nothing once an earlier call has
    // waited it out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // For example, with the 1500 ms timeout, a second caller arriving 1 s into the attempt waits
    // about 500 ms, and one arriving after it waits not at all.
    if (left > std::chrono::milliseconds::zero())
        waitFor(
            [this] {
                const pa_context_state_t s = contextState_.load();
                return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
            },
            left);
    // The answer comes from the state, not from waitFor, so a server that answers late still gives
    // true on a later call.
    return contextReady();
}

DeviceEvents& PulseCore::watch()
{
    pulse::LoopLock lock(loop());
    if (!watch_) {
        watch_ = std::make_unique<PulseInputWatch>(*this);
        // Set after watch_ exists, because listInputs reads watching_ without the loop lock and
        // then uses watch_.
        watching_ = true;
        // A context that is already ready gets no further READY callback, so the watch is told
        // here.
        if (contextReady())
            watch_->contextReady(context());
        else if (!context_ || !PA_CONTEXT_IS_GOOD(contextState_.load()))
            (void)startConnecting(); // its failure arms the watch's next try
    }
    return *watch_;
}

ServerInputControl& PulseCore::inputState()
{
    (void)watch();
    pulse::LoopLock lock(loop());
    if (!inputState_) {
        inputState_ = std::make_unique<PulseInputState>(*this);
        // watch_ is set because watch() ran above; from now on the watch passes its events to the
        // input state.
        watch_->follow(inputState_.get());
    }
    return *inputState_;
}

InputLevels& PulseCore::inputLevels()
{
    (void)inputState();
    pulse::LoopLock lock(loop());
    if (!peaks_) {
        peaks_ = std::make_unique<PulsePeakStreams>(*this);
        // inputState_ is set because inputState() ran above; the peak streams follow its changes.
        inputState_->follow(peaks_.get());
    }
    return *peaks_;
}

std::optional<std::vector<InputDevice>> PulseCore::listInputs()
{
    if (watching_) {
        // What the server's events keep current: no question, no wait.
        if (auto heard = watch_->snapshot())
            return heard;
        if (!PA_CONTEXT_IS_GOOD(contextState_.load()))
            return std::nullopt; // the watch reconnects in the background
    }
    // The loop thread cannot wait for replies that only it would process.
    if (inLoopThread() || !connect())
        return std::nullopt;
    pulse::SourceQuery query;
    // Each reply wakes the waitFor below so it can recheck completion.
    query.progressed = [this] { notifyWaiters(); };
    pulse::OperationHandle serverInfo;
    pulse::OperationHandle sourceList;
    bool asked = false;
    {
        pulse::LoopLock lock(loop());
        asked = pulse::askSources(context(), query, serverInfo, sourceList);
    }
    if (asked)
        waitFor([&] { return query.complete() || !contextReady(); }, kQueryTimeout);
    pulse::LoopLock lock(loop());
    // Cancelled whether the wait ended by completion, timeout or loss, so no reply callback can
    // reach the query once this function returns.
    pulse::cancelAndRelease(serverInfo);
    pulse::cancelAndRelease(sourceList);
    if (!asked || !query.complete())
        return std::nullopt;
    return pulse::orderInputs(query);
}

void PulseCore::attach(PulsePort* port)
{
    ports_.push_back(port);
}

void PulseCore::detach(PulsePort* port)
{
    std::erase(ports_, port);
}

void PulseCore::retire(pulse::StreamHandle stream)
{
    // Only the first retirement since the last reap schedules onReap, which clears the whole batch
    // once the loop thread is outside the callback.
    if (retired_.empty())
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop()), &PulseCore::onReap, this);
    retired_.push_back(std::move(stream));
}

void PulseCore::onReap(pa_mainloop_api*, void* self)
{
    static_cast<PulseCore*>(self)->retired_.clear();
}

std::uint64_t PulseCore::post(PulsePort* port, PortMessage message, WaveBuffer* buffer)
{
    std::uint64_t ticket = 0;
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        ticket = nextTicket_++;
        deliveries_.push_back({ticket, port, message, buffer});
        // On the loop thread the caller delivers itself. Elsewhere at most one drain is pending,
        // because a single drain empties the whole queue.
        if (!inLoopThread() && !deliveryScheduled_) {
            deliveryScheduled_ = true;
            // Counted so the destructor can wait until no drain still uses this core.
            ++unlockedCallbacks_;
            schedule = true;
        }
    }
    // The caller holds the mainloop lock, as scheduling requires.
    if (schedule)
        pa_threaded_mainloop_once_unlocked(loop(), &PulseCore::onDeliverUnlocked, this);
    return ticket;
}

void PulseCore::onDeliverUnlocked(pa_threaded_mainloop* loop, void* self)
{
    auto* core = static_cast<PulseCore*>(self);
    {
        // Marks this thread as not holding the loop lock, so a LoopLock taken inside a handler
        // actually locks.
        pulse::UnlockedScope unlocked(loop);
        {
            std::lock_guard lock(core->mutex_);
            // Cleared before draining, so a post that arrives during the drain schedules a new one
            // rather than relying on this one.
            core->deliveryScheduled_ = false;
        }
        core->deliverPending();
    }
    {
        std::lock_guard lock(core->mutex_);
        --core->unlockedCallbacks_;
    }
    // Notified after the decrement, so the destructor's wait can see zero.
    core->changed_.notify_all();
}

void PulseCore::deliverPending()
{
    for (;;) {
        Delivery next{};
        {
            std::lock_guard lock(mutex_);
            if (deliveries_.empty())
                return;
            next = deliveries_.front();
            deliveries_.pop_front();
            // Kept in running_ while the handler runs without mutex_, so deliveredUpTo still
            // counts it as pending. Nested drains push larger tickets after smaller ones, which
            // keeps running_ ascending.
            running_.push_back(next.ticket);
        }
        next.port->deliver(next.message, next.buffer);
        {
            std::lock_guard lock(mutex_);
            std::erase(running_, next.ticket);
        }
        changed_.notify_all();
    }
}

bool PulseCore::deliveredUpTo(std::uint64_t ticket) const
{
    // Tickets ascend in both containers, so their fronts are the smallest pending; for example,
    // ticket 5 is done once the queue starts at 7 and running_ is empty.
    const bool queuedDone = deliveries_.empty() || deliveries_.front().ticket > ticket;
    const bool runningDone = running_.empty() || running_.front() > ticket;
    return queuedDone && runningDone;
}

void PulseCore::awaitDelivered(std::uint64_t ticket)
{
    if (inLoopThread()) {
        // A handler calling back into its port: deliver here, nested, in order.
        deliverPending();
        return;
    }
    std::unique_lock lock(mutex_);
    // Woken by changed_ after each handler finishes.
    changed_.wait(lock, [&] { return deliveredUpTo(ticket); });
}

void PulseCore::setStreamNames(StreamNames names)
{
    std::lock_guard lock(namesMutex_);
    names_ = std::move(names);
}

StreamNames PulseCore::streamNames() const
{
    std::lock_guard lock(namesMutex_);
    // Returns a copy taken under the lock, so callers need no lock.
    return names_;
}

} // namespace sg::audio
