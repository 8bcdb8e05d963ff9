#include "PulseCore.h"

#include "PulsePort.h"

#include <algorithm>

namespace sg::audio {

namespace {

struct SourceEntry {
    std::string name;
    std::string description;
    bool monitor = false;
};

// Filled by the introspection callbacks on the loop thread; read by the
// asking thread after it took the mainloop lock again.
struct SourceQuery {
    std::string defaultName;
    std::vector<SourceEntry> sources;
    std::atomic<bool> serverDone{false};
    std::atomic<bool> listDone{false};
    PulseCore* core = nullptr;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    if (info && info->default_source_name)
        query->defaultName = info->default_source_name;
    query->serverDone = true;
    query->core->notifyWaiters();
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    if (eol != 0 || !info) {
        query->listDone = true;
        query->core->notifyWaiters();
        return;
    }
    query->sources.push_back({info->name ? info->name : "", info->description ? info->description : "",
                              info->monitor_of_sink != PA_INVALID_INDEX});
}

// Default first, then the capture sources, then the monitors, each group in
// the server's order.
std::vector<InputDevice> orderInputs(const SourceQuery& query)
{
    std::vector<SourceEntry> ordered;
    auto isDefault = [&](const SourceEntry& s) { return s.name == query.defaultName; };
    for (const SourceEntry& s : query.sources)
        if (isDefault(s))
            ordered.push_back(s);
    for (const bool monitors : {false, true})
        for (const SourceEntry& s : query.sources)
            if (s.monitor == monitors && !isDefault(s))
                ordered.push_back(s);
    // No default named (or it vanished): the first capture source stands in.
    if (!ordered.empty() && !isDefault(ordered.front())) {
        auto firstCapture = std::find_if(ordered.begin(), ordered.end(), [](auto& s) { return !s.monitor; });
        if (firstCapture != ordered.end())
            std::rotate(ordered.begin(), firstCapture, firstCapture + 1);
    }
    std::vector<InputDevice> inputs;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        inputs.push_back({ordered[i].name, ordered[i].description, i == 0});
    return inputs;
}

} // namespace

PulseCore::PulseCore(std::string server, std::string applicationName)
    : server_(std::move(server)), applicationName_(std::move(applicationName)), loop_(pa_threaded_mainloop_new())
{
    if (loop_) {
        pa_threaded_mainloop_set_name(loop_.get(), "sg-pulse");
        if (pa_threaded_mainloop_start(loop_.get()) < 0)
            loop_.reset();
    }
}

PulseCore::~PulseCore()
{
    if (!loop_)
        return;
    // Let scheduled drains finish before the loop stops (they use `this`).
    waitFor([this] { return unlockedCallbacks_ == 0; }, std::chrono::seconds(5));
    {
        pulse::LoopLock lock(loop());
        retired_.clear();
        context_.reset(); // ports are gone by now: the system outlives the ports it opened
    }
    loop_.reset();
}

bool PulseCore::inLoopThread() const
{
    return loop_ && pa_threaded_mainloop_in_thread(loop_.get());
}

void PulseCore::notifyWaiters()
{
    {
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

void PulseCore::onContextState(pa_context* context, void* self)
{
    auto* core = static_cast<PulseCore*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    core->contextState_ = state;
    if (!PA_CONTEXT_IS_GOOD(state)) {
        for (PulsePort* port : core->ports_)
            port->lose(PortError::serverGone);
        core->deliverPending();
    }
    core->notifyWaiters();
}

bool PulseCore::connect()
{
    if (!loop_)
        return false;
    if (inLoopThread()) // a handler cannot wait for its own thread
        return contextReady();
    {
        pulse::LoopLock lock(loop());
        const pa_context_state_t state = contextState_.load();
        if (state == PA_CONTEXT_READY)
            return true;
        if (!context_ || !PA_CONTEXT_IS_GOOD(state)) {
            // Never connected, or the server went away: start over. Streams of
            // the old context keep their own reference to it.
            context_.reset(pa_context_new(pa_threaded_mainloop_get_api(loop()), applicationName_.c_str()));
            if (!context_)
                return false;
            pa_context_set_state_callback(context_.get(), &PulseCore::onContextState, this);
            const char* server = server_.empty() ? nullptr : server_.c_str();
            if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                contextState_ = PA_CONTEXT_FAILED;
                return false;
            }
            contextState_ = pa_context_get_state(context_.get());
        }
    }
    waitFor(
        [this] {
            const pa_context_state_t s = contextState_.load();
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        kConnectTimeout);
    return contextReady();
}

std::optional<std::vector<InputDevice>> PulseCore::listInputs()
{
    if (inLoopThread() || !connect())
        return std::nullopt;
    SourceQuery query;
    query.core = this;
    pulse::OperationHandle serverInfo;
    pulse::OperationHandle sourceList;
    {
        pulse::LoopLock lock(loop());
        serverInfo.reset(pa_context_get_server_info(context(), &onServerInfo, &query));
        sourceList.reset(pa_context_get_source_info_list(context(), &onSourceInfo, &query));
    }
    const bool asked = serverInfo && sourceList;
    if (asked)
        waitFor([&] { return (query.serverDone && query.listDone) || !contextReady(); }, kQueryTimeout);
    pulse::LoopLock lock(loop());
    pulse::cancelAndRelease(serverInfo);
    pulse::cancelAndRelease(sourceList);
    if (!asked || !query.serverDone || !query.listDone)
        return std::nullopt;
    return orderInputs(query);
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
        if (!inLoopThread() && !deliveryScheduled_) {
            deliveryScheduled_ = true;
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
        pulse::UnlockedScope unlocked(loop);
        {
            std::lock_guard lock(core->mutex_);
            core->deliveryScheduled_ = false;
        }
        core->deliverPending();
    }
    {
        std::lock_guard lock(core->mutex_);
        --core->unlockedCallbacks_;
    }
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
    changed_.wait(lock, [&] { return deliveredUpTo(ticket); });
}

} // namespace sg::audio
