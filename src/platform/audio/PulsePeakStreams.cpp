/*
 * Keeps a level history for every server source while anyone watches. sourcesChanged, called with
 * the mainloop lock held, opens one peak-detecting record stream per source and drops streams
 * whose source is gone or that ended. Each stream's read callback appends its float peaks to its
 * source's history under mutex_, bumps generation_ and calls the listener outside that lock.
 * levels reads the histories from any thread. The first watch replays the last known sources, and
 * the last unwatch or contextLost closes every stream.
 */
#include "PulsePeakStreams.h"

#include "PulseCore.h"

#include <algorithm>

namespace sg::audio {

// The static callbacks get only this Stream as their data pointer; owner lets them reach the
// shared histories and listener.
struct PulsePeakStreams::Stream {
    PulsePeakStreams* owner = nullptr;
    std::string source; // its name
    pulse::StreamHandle handle;
    bool ended = false; // failed or terminated: its source went away
};

PulsePeakStreams::PulsePeakStreams(PulseCore& core) : core_(core)
{
}

PulsePeakStreams::~PulsePeakStreams()
{
    // Cleared explicitly because streams_ is declared before histories_ and listener_ and would
    // otherwise outlive them, while a stream's read callback uses both.
    streams_.clear();
}

void PulsePeakStreams::watch()
{
    pulse::LoopLock lock(core_.loop());
    // Only the first watcher opens streams, and only once a context is known: the last sources the
    // state showed are replayed as if they had just changed.
    if (++watchers_ == 1 && context_) {
        const std::vector<ServerSource> sources = lastSources_;
        InputServerState state;
        state.sources = sources;
        sourcesChanged(context_, state);
    }
}

void PulsePeakStreams::unwatch()
{
    pulse::LoopLock lock(core_.loop());
    // The check keeps an unmatched unwatch from taking the count below zero.
    if (watchers_ > 0 && --watchers_ == 0)
        closeAll();
}

void PulsePeakStreams::setListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void PulsePeakStreams::sourcesChanged(pa_context* context, const InputServerState& state)
{
    // Kept even while unwatched, so a later watch can open streams without waiting for the
    // server's next change.
    context_ = context;
    lastSources_ = state.sources;
    if (watchers_ == 0)
        return;
    // Streams whose source is gone (or that ended) go; a source without a
    // stream gets one. A stream is never freed inside its own callback here:
    // this runs in an introspection callback.
    std::vector<std::unique_ptr<Stream>> kept;
    for (std::unique_ptr<Stream>& stream : streams_)
        if (!stream->ended && state.source(stream->source))
            kept.push_back(std::move(stream));
    streams_ = std::move(kept);
    for (const ServerSource& source : state.sources) {
        const bool open = std::any_of(streams_.begin(), streams_.end(),
                                      [&](const std::unique_ptr<Stream>& s) { return s->source == source.name; });
        if (!open)
            this->open(context, source);
    }
    // Histories are rebuilt in the server's order: a known source keeps its values, a new one
    // starts empty, and a vanished one's are dropped. Example: sources A, B with histories for B,
    // C give A empty and B kept.
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, PeakHistory>> histories;
    for (const ServerSource& source : state.sources) {
        const auto known = std::find_if(histories_.begin(), histories_.end(),
                                        [&](const auto& entry) { return entry.first == source.name; });
        histories.emplace_back(source.name, known != histories_.end() ? known->second : PeakHistory{});
    }
    histories_ = std::move(histories);
}

void PulsePeakStreams::contextLost()
{
    // With no context, a later watch opens nothing until sourcesChanged brings a new one.
    context_ = nullptr;
    lastSources_.clear();
    closeAll();
}

void PulsePeakStreams::closeAll()
{
    streams_.clear();
    std::lock_guard lock(mutex_);
    histories_.clear();
}

void PulsePeakStreams::open(pa_context* context, const ServerSource& source)
{
    // Float mono at kPeakValuesPerSecond, so each float read is one peak value.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeakValuesPerSecond, 1};
    pa_proplist* properties = pa_proplist_new();
    const std::string input = source.description.empty() ? source.name : source.description;
    std::string name = core_.streamNames().peakOf;
    // The first %1 of the configured name becomes the source's description, or its name when that
    // is empty; a name without %1 falls back to a fixed prefix.
    if (const auto at = name.find("%1"); at != std::string::npos)
        name.replace(at, 2, input);
    else
        name = "peak: " + input;
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name.c_str());
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "test"); // a level meter, not a capture
    pa_proplist_sets(properties, kPeakStreamProperty, "1");
    pa_stream* created = pa_stream_new_with_proplist(context, name.c_str(), &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (!created)
        return;
    auto stream = std::make_unique<Stream>();
    stream->owner = this;
    stream->source = source.name;
    stream->handle.reset(created);
    pa_stream_set_read_callback(created, &PulsePeakStreams::onRead, stream.get());
    pa_stream_set_state_callback(created, &PulsePeakStreams::onState, stream.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = sizeof(float); // every value as soon as it is made
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // On failure the stream is not kept, so the unique_ptr frees both the Stream and its handle;
    // the source, still without a stream, is tried again at the next change of the sources.
    if (pa_stream_connect_record(created, source.name.c_str(), &attr, flags) < 0)
        return; // the handle frees it
    streams_.push_back(std::move(stream));
}

void PulsePeakStreams::onState(pa_stream* stream, void* self)
{
    auto* s = static_cast<Stream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        s->ended = true; // dropped at the next change of the sources
}

void PulsePeakStreams::onRead(pa_stream* stream, std::size_t, void* self)
{
    auto* s = static_cast<Stream*>(self);
    PulsePeakStreams& owner = *s->owner;
    std::function<void()> listener;
    bool heard = false;
    {
        std::lock_guard lock(owner.mutex_);
        const auto history = std::find_if(owner.histories_.begin(), owner.histories_.end(),
                                          [&](const auto& entry) { return entry.first == s->source; });
        const void* data = nullptr;
        std::size_t size = 0;
        // Drains every fragment available now; a hole, or a source with no history yet, is still
        // dropped so the stream keeps going.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &size) == 0 && size > 0) {
            if (data && history != owner.histories_.end()) {
                const auto* values = static_cast<const float*>(data);
                for (std::size_t i = 0; i < size / sizeof(float); ++i)
                    history->second.add(values[i]);
                heard = true;
            }
            pa_stream_drop(stream);
        }
        if (heard)
            listener = owner.listener_;
    }
    // The listener was copied under the lock and is called after its release, so it may call
    // levels, which takes the same mutex.
    if (!heard)
        return;
    ++owner.generation_;
    if (listener)
        listener();
}

std::vector<InputLevel> PulsePeakStreams::levels(std::chrono::milliseconds span) const
{
    // Example: 200 ms at 25 values a second asks for 5 values; a positive span too short for one
    // value still asks for 1, and zero or a negative span asks for 0.
    const auto count = static_cast<std::size_t>(span.count() * kPeakValuesPerSecond / 1000);
    std::vector<InputLevel> levels;
    std::lock_guard lock(mutex_);
    for (const auto& [name, history] : histories_) {
        InputLevel level = history.figures(span.count() > 0 ? std::max<std::size_t>(count, 1) : 0);
        level.name = name;
        levels.push_back(std::move(level));
    }
    return levels;
}

} // namespace sg::audio
