/*
 * Keeps a copy of the server's input-side state and changes that state on request. Each server
 * event the watch passes on bumps heard_ and starts a query of five questions: server info,
 * sources, cards, capture streams and sinks. If a query is already running, the event only sets
 * askAgain_. When all five lists have ended, queryProgressed publishes the result under
 * stateMutex_, records which heard_ count it covers, bumps generation_ and wakes waiters. settle
 * lets another thread wait until the published state covers every event heard so far. apply sends
 * one Mend's requests under the mainloop lock, then waits for their answers outside it.
 */
#include "PulseInputState.h"

#include "PulseCore.h"
#include "PulsePeakStreams.h"

#include <cmath>

namespace sg::audio {

namespace {

// Takes the loudest channel and scales it so PA_VOLUME_NORM reads as 100. For example, a raw
// channel value of half of norm gives 50, and boosted volumes above norm give more than 100.
int percentOf(const pa_cvolume& volume)
{
    return static_cast<int>(std::lround(100.0 * pa_cvolume_max(&volume) / PA_VOLUME_NORM));
}

// The inverse of percentOf: every channel is set to the same level. The channel count is clamped
// to 1..PA_CHANNELS_MAX, so a zero or oversized count still yields a usable pa_cvolume. For
// example, 50 percent on 2 channels sets both to round(PA_VOLUME_NORM * 0.5).
pa_cvolume volumeAt(int percent, int channels)
{
    pa_cvolume volume;
    const auto level = static_cast<pa_volume_t>(std::lround(static_cast<double>(PA_VOLUME_NORM) * percent / 100.0));
    pa_cvolume_set(&volume, static_cast<unsigned>(std::clamp(channels, 1, static_cast<int>(PA_CHANNELS_MAX))), level);
    return volume;
}

// Only the running, suspended and invalid states are told apart; idle and any other state map to
// idle.
ServerSource::Run runOf(pa_source_state_t state)
{
    switch (state) {
    case PA_SOURCE_RUNNING: return ServerSource::Run::running;
    case PA_SOURCE_SUSPENDED: return ServerSource::Run::suspended;
    case PA_SOURCE_INVALID_STATE: return ServerSource::Run::failed;
    default: return ServerSource::Run::idle;
    }
}

// libpulse leaves many strings null, and building a std::string from a null pointer is undefined,
// so null becomes an empty string.
std::string text(const char* s)
{
    return s ? s : "";
}

// Both halves of a loopback carry this property with the same value; Query uses it to pair a
// filter source with the capture stream that feeds it.
constexpr const char* kLinkGroup = "node.link-group";

} // namespace

// monitorOf is set only for monitor sources, and card only when the server names a valid card. The
// master comes from the device.master_device property and may still be filled in later by
// Query::resolveLinkedMasters.
ServerSource toServerSource(const pa_source_info& info)
{
    ServerSource source;
    source.index = info.index;
    source.name = text(info.name);
    source.description = text(info.description);
    source.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
    if (source.monitor)
        source.monitorOf = info.monitor_of_sink;
    source.master = text(info.proplist ? pa_proplist_gets(info.proplist, "device.master_device") : nullptr);
    source.muted = info.mute != 0;
    source.volumePercent = percentOf(info.volume);
    source.channels = info.volume.channels;
    source.sampleRate = static_cast<int>(info.sample_spec.rate);
    // Testing info.ports guards a null array even when n_ports is nonzero. A port is marked
    // unavailable only for PA_PORT_AVAILABLE_NO, so an unknown availability counts as usable.
    for (std::uint32_t i = 0; i < info.n_ports && info.ports; ++i) {
        const pa_source_port_info* port = info.ports[i];
        source.ports.push_back({text(port->name), text(port->description), port->available == PA_PORT_AVAILABLE_NO});
    }
    if (info.active_port)
        source.activePort = text(info.active_port->name);
    if (info.card != PA_INVALID_INDEX)
        source.card = info.card;
    source.run = runOf(info.state);
    return source;
}

// Only the active port is classified. The port type is tested first, then a case-sensitive name
// match. Speaker is tested before headphones, so a port of unknown type named "speaker-headphone"
// counts as a speaker. Without an active port, activePort keeps its default.
ServerSink toServerSink(const pa_sink_info& info)
{
    ServerSink sink;
    sink.index = info.index;
    sink.name = text(info.name);
    sink.description = text(info.description);
    sink.master = text(info.proplist ? pa_proplist_gets(info.proplist, "device.master_device") : nullptr);
    if (const pa_sink_port_info* port = info.active_port) {
        const std::string name = text(port->name);
        if (port->type == PA_DEVICE_PORT_TYPE_SPEAKER || name.find("speaker") != std::string::npos)
            sink.activePort = ServerSink::Port::speaker;
        else if (port->type == PA_DEVICE_PORT_TYPE_HEADPHONES || port->type == PA_DEVICE_PORT_TYPE_HEADSET ||
                 name.find("headphone") != std::string::npos || name.find("headset") != std::string::npos)
            sink.activePort = ServerSink::Port::headphones;
        else
            sink.activePort = ServerSink::Port::other;
    }
    return sink;
}

// The description comes from the card's property list, not from a struct field. The active profile
// and each profile's availability come from the profiles2 records, and a profile with a nonzero
// available flag counts as available.
ServerCard toServerCard(const pa_card_info& info)
{
    ServerCard card;
    card.index = info.index;
    card.name = text(info.name);
    card.description = text(info.proplist ? pa_proplist_gets(info.proplist, PA_PROP_DEVICE_DESCRIPTION) : nullptr);
    if (info.active_profile2)
        card.activeProfile = text(info.active_profile2->name);
    for (std::uint32_t i = 0; i < info.n_profiles && info.profiles2; ++i) {
        const pa_card_profile_info2* profile = info.profiles2[i];
        card.profiles.push_back(
            {text(profile->name), text(profile->description), profile->n_sources, profile->available != 0});
    }
    return card;
}

// A stream without its own volume reports 100 percent. Its channel count is still read from
// info.volume.
OwnStream toOwnStream(const pa_source_output_info& info)
{
    return {info.index,
            info.source,
            info.mute != 0,
            info.has_volume ? percentOf(info.volume) : 100,
            static_cast<int>(info.volume.channels),
            info.corked != 0};
}

// One round of questions: the default source and sink, the sources, the
// cards, the capture streams and the outputs. Filled on the loop thread.
struct PulseInputState::Query {
    // owner lets the static libpulse callbacks reach the PulseInputState. partsLeft counts down
    // once per question as each list ends; the query is complete at zero.
    PulseInputState* owner = nullptr;
    std::uint64_t covers = 0; // heard_ when it was asked
    int partsLeft = kParts;
    InputServerState state;

    // PipeWire's remap and filter sources name no master: each is one side
    // of a loopback whose capture stream, of the same link group, records
    // from the master.
    std::vector<std::string> sourceGroups;                        // beside state.sources
    std::vector<std::pair<std::string, std::uint32_t>> captureOf; // link group, the source it records

    // Both vectors grow together here, which keeps the index pairing that resolveLinkedMasters
    // relies on.
    void take(const pa_source_info& info)
    {
        state.sources.push_back(toServerSource(info));
        sourceGroups.push_back(text(info.proplist ? pa_proplist_gets(info.proplist, kLinkGroup) : nullptr));
    }
    // Runs only once every list has arrived, because sources and capture streams come from
    // separate questions. A source without a master but with a link group takes as master the
    // source recorded by any capture stream of the same group, skipping itself; when several
    // match, the last one wins. For example, source 3 in group "g" with captureOf entry ("g", 7)
    // gets the name of the source that sourceAt finds for 7.
    void resolveLinkedMasters()
    {
        for (std::size_t i = 0; i < state.sources.size(); ++i) {
            ServerSource& source = state.sources[i];
            if (!source.master.empty() || sourceGroups[i].empty())
                continue;
            for (const auto& [group, recorded] : captureOf)
                if (group == sourceGroups[i])
                    if (const ServerSource* master = state.sourceAt(recorded); master && master != &source)
                        source.master = master->name;
        }
    }
    void take(const pa_card_info& info) { state.cards.push_back(toServerCard(info)); }
    void take(const pa_sink_info& info) { state.sinks.push_back(toServerSink(info)); }
    // Link groups are collected from every client's capture streams, because loopbacks belong to
    // other clients. Only this client's own streams that are not peak streams count as ownStreams.
    // Testing against PA_INVALID_INDEX keeps a stream with no client from matching an unset
    // ownClient_.
    void take(const pa_source_output_info& info)
    {
        // The level meters' peak streams capture nothing of the input in use.
        const bool peak = info.proplist && pa_proplist_gets(info.proplist, kPeakStreamProperty);
        if (const char* group = info.proplist ? pa_proplist_gets(info.proplist, kLinkGroup) : nullptr)
            captureOf.emplace_back(group, info.source);
        if (info.client != PA_INVALID_INDEX && info.client == owner->ownClient_ && !peak)
            state.ownStreams.push_back(toOwnStream(info));
    }
};

// Shared by the four list questions. Each item arrives with eol zero and is taken. Any call with
// eol nonzero or info null, which covers both the list end and an error, counts as one finished
// part, so a failed list still lets the query complete.
template <typename Info> void PulseInputState::onItem(pa_context*, const Info* info, int eol, void* userdata)
{
    auto* query = static_cast<Query*>(userdata);
    if (eol == 0 && info) {
        query->take(*info);
        return;
    }
    --query->partsLeft; // the end of the list
    query->owner->queryProgressed();
}

PulseInputState::PulseInputState(PulseCore& core) : core_(core)
{
}

// Cancels pending operations before the Query is freed, so no callback can reach freed userdata.
PulseInputState::~PulseInputState()
{
    dropQuery();
}

// The client index lets take() recognise this program's own capture streams. The connection is
// then counted as an event, which bumps heard_ and starts the first query.
void PulseInputState::contextReady(pa_context* context)
{
    context_ = context;
    ownClient_ = pa_context_get_index(context);
    serverChanged(context);
}

// Clears the published state so state() yields nothing. Setting covered_ to heard_ releases settle
// waiters instead of leaving them waiting for answers that can no longer come.
void PulseInputState::contextLost()
{
    dropQuery();
    context_ = nullptr;
    if (peaks_)
        peaks_->contextLost();
    {
        std::lock_guard lock(stateMutex_);
        state_.reset();
    }
    covered_ = heard_.load();
    ++generation_;
    core_.notifyWaiters();
}

// Every event counts in heard_, even one that does not start a query. A running query's covers was
// fixed when it was asked, so askAgain_ makes sure a later query covers the new event. For
// example, a query asked at heard_ 4 publishes covered_ 4; event 5 then triggers a second query
// that covers 5.
void PulseInputState::serverChanged(pa_context* context)
{
    ++heard_;
    if (query_) {
        askAgain_ = true; // asked again once the running query answered
        return;
    }
    ask(context);
}

// The same q is the userdata of all five questions; it stays valid because query_ owns it until
// the query completes or is dropped.
void PulseInputState::ask(pa_context* context)
{
    askAgain_ = false;
    answered_.reset();
    query_ = std::make_unique<Query>();
    query_->owner = this;
    query_->covers = heard_.load();
    Query* q = query_.get();

    // A null info also counts as a finished part, so a failed server-info question does not stall
    // the query.
    operations_[0].reset(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* query = static_cast<Query*>(userdata);
            if (info) {
                query->state.defaultSource = text(info->default_source_name);
                query->state.defaultSink = text(info->default_sink_name);
            }
            --query->partsLeft;
            query->owner->queryProgressed();
        },
        q));
    operations_[1].reset(pa_context_get_source_info_list(context, &PulseInputState::onItem<pa_source_info>, q));
    operations_[2].reset(pa_context_get_card_info_list(context, &PulseInputState::onItem<pa_card_info>, q));
    operations_[3].reset(
        pa_context_get_source_output_info_list(context, &PulseInputState::onItem<pa_source_output_info>, q));
    operations_[4].reset(pa_context_get_sink_info_list(context, &PulseInputState::onItem<pa_sink_info>, q));
    // If libpulse refuses any question, the whole query is dropped and the questions already sent
    // are cancelled. covered_ does not advance, so settle waits until a later event answers or it
    // times out.
    for (const pulse::OperationHandle& operation : operations_) {
        if (!operation) {
            dropQuery();
            return;
        }
    }
}

// Called after every finished part; it does nothing until all kParts lists have ended.
void PulseInputState::queryProgressed()
{
    if (!query_ || query_->partsLeft > 0)
        return;
    // The query is still inside its own callback: free its handles, keep the
    // object until the callback returned.
    for (pulse::OperationHandle& operation : operations_)
        operation.reset();
    // Masters are resolved on the complete answer, after the handles are released.
    answered_ = std::move(query_);
    answered_->resolveLinkedMasters();
    {
        std::lock_guard lock(stateMutex_);
        // The state is copied under the mutex because other threads read it through state().
        state_ = answered_->state;
    }
    // covers, not heard_: events that came after the ask are not reflected in this answer.
    covered_ = answered_->covers;
    ++generation_;
    core_.notifyWaiters();
    if (peaks_ && context_)
        peaks_->sourcesChanged(context_, answered_->state);
    // Uses the stored context, so a context lost in between stops the re-ask.
    if (askAgain_ && context_)
        ask(context_);
}

// Cancelling before releasing the Query keeps libpulse from calling back with freed userdata. It
// also forgets a pending re-ask.
void PulseInputState::dropQuery()
{
    for (pulse::OperationHandle& operation : operations_)
        pulse::cancelAndRelease(operation);
    query_.reset();
    askAgain_ = false;
}

// The current state, if any, is passed on at once, so the peak streams need not wait for the next
// event. Passing null stops the forwarding.
void PulseInputState::follow(PulsePeakStreams* peaks)
{
    peaks_ = peaks;
    std::lock_guard lock(stateMutex_);
    if (peaks_ && context_ && state_)
        peaks_->sourcesChanged(context_, *state_);
}

std::optional<InputServerState> PulseInputState::state() const
{
    std::lock_guard lock(stateMutex_);
    return state_;
}

// On the loop thread it returns false at once, because waiting there would block the thread that
// delivers the answers. wanted is fixed at the call: with heard_ at 3, it waits until the
// published state covers event 3.
bool PulseInputState::settle(std::chrono::milliseconds timeout)
{
    if (core_.inLoopThread())
        return false;
    // At least the first connection's answer: before it, state() has nothing.
    const std::uint64_t wanted = std::max<std::uint64_t>(heard_.load(), 1);
    return core_.waitFor([&] { return covered_.load() >= wanted; }, timeout);
}

namespace {

// The answer to one change asked of the server.
struct Answer {
    // Atomic because the loop thread counts answers while the calling thread waits on them.
    PulseCore* core = nullptr;
    std::atomic<int> left{0};
    std::atomic<bool> allSucceeded{true};
};

// Every reply, successful or not, counts down left; a single failure clears allSucceeded.
void onAnswer(pa_context*, int success, void* userdata)
{
    auto* answer = static_cast<Answer*>(userdata);
    if (!success)
        answer->allSucceeded = false;
    --answer->left;
    answer->core->notifyWaiters();
}

} // namespace

// The state snapshot is taken before the lock. Requests go out under the mainloop lock, so
// context_ stays stable. The wait happens outside the lock, because the loop thread needs it to
// deliver answers. The result is true only if every request was answered within the timeout, all
// succeeded and at least one was sent; for example, unmuteStreams with an empty stream list
// returns false.
bool PulseInputState::apply(const Mend& mend, std::chrono::milliseconds timeout)
{
    if (core_.inLoopThread())
        return false;
    const std::optional<InputServerState> now = state();
    auto answer = std::make_shared<Answer>();
    answer->core = &core_;
    std::vector<pulse::OperationHandle> sent;
    {
        pulse::LoopLock lock(core_.loop());
        pa_context* context = context_;
        if (!context || !now)
            return false;
        // A null operation means libpulse refused the request. It counts as a failure and is not
        // waited for.
        auto send = [&](pa_operation* operation) {
            if (!operation) {
                answer->allSucceeded = false;
                return;
            }
            ++answer->left;
            sent.emplace_back(operation);
        };
        // Used only for a channel count; it is null when target names no known source.
        const ServerSource* source = now->source(mend.target);
        switch (mend.kind) {
        case Mend::Kind::unmuteSource:
            send(pa_context_set_source_mute_by_name(context, mend.target.c_str(), 0, &onAnswer, answer.get()));
            break;
        case Mend::Kind::setSourceVolume: {
            // A target that is not a known source falls back to 2 channels.
            const pa_cvolume volume = volumeAt(mend.volumePercent, source ? source->channels : 2);
            send(pa_context_set_source_volume_by_name(context, mend.target.c_str(), &volume, &onAnswer, answer.get()));
            break;
        }
        case Mend::Kind::unmuteStreams:
            for (const std::uint32_t stream : mend.streams)
                send(pa_context_set_source_output_mute(context, stream, 0, &onAnswer, answer.get()));
            break;
        case Mend::Kind::setStreamVolume:
            for (const std::uint32_t stream : mend.streams) {
                // A stream not found among this program's own streams is given 1 channel.
                int channels = 1;
                for (const OwnStream& own : now->ownStreams)
                    if (own.index == stream)
                        channels = own.channels;
                const pa_cvolume volume = volumeAt(mend.volumePercent, channels);
                send(pa_context_set_source_output_volume(context, stream, &volume, &onAnswer, answer.get()));
            }
            break;
        case Mend::Kind::switchPort:
            send(pa_context_set_source_port_by_name(context, mend.target.c_str(), mend.choice.c_str(), &onAnswer,
                                                    answer.get()));
            break;
        case Mend::Kind::switchProfile:
            send(pa_context_set_card_profile_by_name(context, mend.target.c_str(), mend.choice.c_str(), &onAnswer,
                                                     answer.get()));
            break;
        case Mend::Kind::useRealInput:
            send(pa_context_set_default_source(context, mend.choice.c_str(), &onAnswer, answer.get()));
            break;
        }
    }
    // Waits on the atomic counter only, never on the mainloop lock.
    const bool answered = core_.waitFor([&] { return answer->left.load() == 0; }, timeout);
    pulse::LoopLock lock(core_.loop());
    for (pulse::OperationHandle& operation : sent)
        pulse::cancelAndRelease(operation); // a late answer finds its callback gone
    return answered && answer->allSucceeded && !sent.empty();
}

} // namespace sg::audio
