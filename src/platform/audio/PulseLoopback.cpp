/*
 * Plays an input straight back to the default output. One record stream reads the chosen source
 * and one playback stream goes to the default sink, both in the source's own format. start checks
 * the server state first: it settles, finds the source and refuses feedback routes. It then
 * connects both streams under the mainloop lock and waits outside the lock until both are ready or
 * one fails. Each read fragment is written directly to playback unless that would put the output
 * more than kMostAheadMs ahead. health_ and streamsReady_ are written by stream callbacks and read
 * by the waiting thread.
 */
#include "PulseLoopback.h"

#include "InputServerState.h"
#include "ListenRoute.h"
#include "PulseCore.h"

#include <algorithm>
#include <chrono>

namespace sg::audio {

namespace {

// start goes on even if settling times out, using whatever state was published last.
constexpr std::chrono::milliseconds kSettleWait{500};

// For example, 48000 Hz stereo S16 with 20 ms gives 960 frames of 4 bytes, which is 3840 bytes.
std::uint32_t bytesOf(const pa_sample_spec& spec, int ms)
{
    return static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(ms) * 1000, &spec));
}

bool ready(pa_stream* stream)
{
    return stream && pa_stream_get_state(stream) == PA_STREAM_READY;
}

// A stream named by its purpose, for a mixer.
pa_stream* newStream(pa_context* context, const char* name, const pa_sample_spec& spec)
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    pa_stream* stream = pa_stream_new_with_proplist(context, name, &spec, nullptr, properties);
    pa_proplist_free(properties);
    return stream;
}

} // namespace

PulseLoopback::PulseLoopback(PulseCore& core) : core_(core)
{
}

PulseLoopback::~PulseLoopback()
{
    stop();
}

// Any earlier loopback is closed first. On the loop thread it reports serverGone, because the
// waits below would block that thread. An empty source means the server's default source.
ListenStart PulseLoopback::start(const std::string& source)
{
    stop();
    if (core_.inLoopThread() || !core_.connect())
        return ListenStart::serverGone;
    ServerInputControl& control = core_.inputState();
    (void)control.settle(kSettleWait);
    const std::optional<InputServerState> state = control.state();
    if (!state)
        return ListenStart::serverGone;
    const std::string input = source.empty() ? state->defaultSource : source;
    const ServerSource* found = state->source(input);
    const ListenRoute route = listenRoute(*state, input);
    if (!found || !route.known)
        return ListenStart::noInput;
    if (route.feedback)
        return ListenStart::feedbackLoop;

    // The input's own format: no conversion on the way in; the server
    // converts, if it must, for the output.
    const pa_sample_spec spec{PA_SAMPLE_S16NE,
                              static_cast<std::uint32_t>(found->sampleRate > 0 ? found->sampleRate : 48000),
                              static_cast<std::uint8_t>(std::clamp(found->channels, 1, 2))};
    {
        // The format above clamps channels to 1..2 and falls back to 48000 Hz when the source
        // reports no rate, so a 6-channel 44100 Hz source is recorded as 2-channel 44100 Hz. The
        // context is checked again under the lock, since the connection may have gone after
        // connect().
        pulse::LoopLock lock(core_.loop());
        pa_context* context = core_.context();
        if (!context || !core_.contextReady())
            return ListenStart::serverGone;
        // Reset before the streams exist, so their callbacks start from a clean count and status.
        health_ = PortError::ok;
        streamsReady_ = 0;
        held_ = false;
        std::string name = core_.streamNames().hearYourself;
        if (name.empty())
            name = "loopback";
        record_.reset(newStream(context, name.c_str(), spec));
        playback_.reset(newStream(context, name.c_str(), spec));
        // If only one stream could be created, closeStreams releases the other.
        if (!record_ || !playback_) {
            closeStreams();
            return ListenStart::failed;
        }
        // Only the record stream gets a read callback; playback is fed only from onRead.
        pa_stream_set_state_callback(record_.get(), &PulseLoopback::onState, this);
        pa_stream_set_state_callback(playback_.get(), &PulseLoopback::onState, this);
        pa_stream_set_read_callback(record_.get(), &PulseLoopback::onRead, this);

        // The timing flags let pa_stream_get_latency answer from interpolated timing, which
        // roomFor and latencyMs rely on.
        const auto timing = PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING;
        pa_buffer_attr out{};
        // A value of -1 leaves that attribute to the server. Playback aims at kTargetMs of queued
        // audio and starts once one fragment is queued.
        out.maxlength = static_cast<std::uint32_t>(-1);
        out.tlength = bytesOf(spec, kTargetMs);
        out.prebuf = bytesOf(spec, kFragmentMs);
        out.minreq = static_cast<std::uint32_t>(-1);
        out.fragsize = static_cast<std::uint32_t>(-1);
        pa_buffer_attr in{};
        in.maxlength = static_cast<std::uint32_t>(-1);
        // fragsize sets how much audio each read notification delivers.
        in.fragsize = bytesOf(spec, kFragmentMs);
        // If playback fails to connect, record is never connected, thanks to short-circuit
        // evaluation. PA_STREAM_DONT_MOVE keeps the server from moving the record stream to
        // another source.
        const bool connected =
            pa_stream_connect_playback(playback_.get(), state->defaultSink.c_str(), &out,
                                       static_cast<pa_stream_flags_t>(timing), nullptr, nullptr) == 0 &&
            pa_stream_connect_record(record_.get(), input.c_str(), &in,
                                     static_cast<pa_stream_flags_t>(timing | PA_STREAM_DONT_MOVE)) == 0;
        if (!connected) {
            closeStreams();
            return ListenStart::failed;
        }
    }
    // The streams' states come as atomics: a waiter must not take the
    // mainloop lock (the loop thread holds it while it wakes the waiters).
    core_.waitFor([this] { return streamsReady_.load() == 2 || health_.load() != PortError::ok; },
                  PulseCore::kConnectTimeout);
    pulse::LoopLock lock(core_.loop());
    // The wait's result is not trusted; both streams are checked again under the lock.
    if (!ready(record_.get()) || !ready(playback_.get())) {
        closeStreams();
        return ListenStart::failed;
    }
    running_ = true;
    return ListenStart::started;
}

void PulseLoopback::stop()
{
    // Without a mainloop there are no streams and no lock to take.
    if (!core_.loop())
        return;
    pulse::LoopLock lock(core_.loop());
    closeStreams();
}

// The stream handles' deleters disconnect the streams. Callers hold the mainloop lock.
void PulseLoopback::closeStreams()
{
    running_ = false;
    record_.reset();
    playback_.reset();
}

// Repeated calls with the same value do nothing. Only ready streams are corked. On release,
// playback is flushed so audio queued before the hold is not played late.
void PulseLoopback::hold(bool held)
{
    pulse::LoopLock lock(core_.loop());
    if (held == held_)
        return;
    held_ = held;
    for (pa_stream* stream : {record_.get(), playback_.get()})
        if (ready(stream))
            pulse::OperationHandle(pa_stream_cork(stream, held ? 1 : 0, nullptr, nullptr));
    if (!held && ready(playback_.get()))
        pulse::OperationHandle(pa_stream_flush(playback_.get(), nullptr, nullptr));
}

// The result is the record and playback latency added together, each clamped to zero when
// negative. For example, 12000 µs plus 30000 µs gives 42.0 ms.
std::optional<double> PulseLoopback::latencyMs()
{
    pulse::LoopLock lock(core_.loop());
    if (!ready(record_.get()) || !ready(playback_.get()))
        return std::nullopt;
    pa_usec_t in = 0;
    pa_usec_t out = 0;
    int negative = 0;
    if (pa_stream_get_latency(record_.get(), &in, &negative) < 0)
        return std::nullopt;
    if (negative)
        in = 0;
    if (pa_stream_get_latency(playback_.get(), &out, &negative) < 0)
        return std::nullopt;
    if (negative)
        out = 0;
    return static_cast<double>(in + out) / 1000.0;
}

// streamsReady_ counts READY transitions, so start waits for 2. Failure reports deviceLost while
// the context still works, and serverGone otherwise.
void PulseLoopback::onState(pa_stream* stream, void* self)
{
    auto* loop = static_cast<PulseLoopback*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY)
        ++loop->streamsReady_;
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        loop->running_ = false;
        loop->health_ = loop->core_.contextReady() ? PortError::deviceLost : PortError::serverGone;
    }
    loop->core_.notifyWaiters();
}

// An unknown or negative latency lets the write through. For example, with 90 ms already ahead, a
// 20 ms fragment fits only if kMostAheadMs is at least 110. Each refusal is counted in dropped_.
bool PulseLoopback::roomFor(pa_stream* playback, std::size_t size)
{
    // How long the output still has to play: what the stream holds and the
    // output's own buffer, as the server's (interpolated) timing tells it.
    pa_usec_t ahead = 0;
    int negative = 0;
    if (pa_stream_get_latency(playback, &ahead, &negative) < 0 || negative)
        return true;
    const pa_usec_t adding = pa_bytes_to_usec(size, pa_stream_get_sample_spec(playback));
    const bool room = ahead + adding <= static_cast<pa_usec_t>(kMostAheadMs) * 1000;
    if (!room)
        ++dropped_;
    return room;
}

// Drains every readable fragment in one call. Each peeked fragment is dropped from the record
// stream whether or not it was written. A zero size from peek means the buffer is empty and ends
// the loop.
void PulseLoopback::onRead(pa_stream* stream, std::size_t, void* self)
{
    auto* loop = static_cast<PulseLoopback*>(self);
    pa_stream* playback = loop->playback_.get();
    const void* data = nullptr;
    std::size_t size = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &size) == 0 && size > 0) {
        // A hole (no data), a playback not yet running or one that holds its
        // target already: dropped, never queued up, so the delay cannot grow.
        if (data && ready(playback) && !loop->held_ && loop->roomFor(playback, size))
            (void)pa_stream_write(playback, data, size, nullptr, 0, PA_SEEK_RELATIVE);
        pa_stream_drop(stream);
    }
}

} // namespace sg::audio
