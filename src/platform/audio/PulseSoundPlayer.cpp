#include "PulseSoundPlayer.h"

#include "PulseCore.h"
#include "PulseHandles.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <system_error>

namespace sg::audio {

namespace {

// The server's buffer of a playing sound. Playback reads the file on the
// loop's thread as the server asks; a quarter of a second ahead keeps a busy
// or slow machine from starving the output, and a stop still silences at
// once (the stream is disconnected, not drained).
constexpr pa_usec_t kTargetLatency = 250 * PA_USEC_PER_MSEC;

using pulse::LoopLock;
using pulse::StreamHandle;

// Largest piece read from the file at once; the server asks for about half
// its target at a time, so this bound is rarely reached.
constexpr std::size_t kMaxPieceBytes = 64 * 1024;

struct Playback {
    explicit Playback(WavFrameReader source) : reader(std::move(source)) {}
    WavFrameReader reader; // read on the main loop's thread only
    StreamHandle stream;   // disconnecting takes the sound off the output at once
};

} // namespace

struct PulseSoundPlayer::Impl {
    explicit Impl(std::string name) : core(std::string(), std::move(name)) {}

    ~Impl()
    {
        if (core.loop()) {
            LoopLock lock(core.loop());
            playbacks.clear();
        }
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    [[nodiscard]] pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(core.loop()); }

    // After core.connect(), with the lock held: true when the connection is
    // ready. Playbacks of an earlier connection died with it.
    bool readyLocked()
    {
        if (core.context() != playbackContext) {
            playbacks.clear();
            playbackContext = core.context();
        }
        return core.contextReady();
    }

    bool startLocked(WavFrameReader reader)
    {
        const PcmFormat format = reader.format();
        const pa_sample_spec spec{format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE,
                                  static_cast<std::uint32_t>(format.sampleRate),
                                  static_cast<std::uint8_t>(format.channels)};
        auto playback = std::make_unique<Playback>(std::move(reader));
        const std::string named = core.streamNames().playback;
        const std::string name = named.empty() ? "sound" : named;
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name.c_str());
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
        playback->stream.reset(pa_stream_new_with_proplist(core.context(), name.c_str(), &spec, nullptr, properties));
        pa_proplist_free(properties);
        if (!playback->stream) {
            return false;
        }
        pa_stream* stream = playback->stream.get();
        pa_stream_set_state_callback(stream, &Impl::onStreamState, this);
        pa_stream_set_write_callback(stream, &Impl::onWritable, playback.get());
        const auto max = static_cast<std::uint32_t>(-1);
        const pa_buffer_attr attr{max, static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatency, &spec)), max, max,
                                  max};
        if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            return false;
        }
        playbacks.push_back(std::move(playback));
        return true;
    }

    // Reads what the server asks for from the file straight into the
    // server's buffers; after the last byte, lets the stream play out and
    // then disconnects it. Reading on the loop's thread delays only this
    // player's own loop.
    static void onWritable(pa_stream* stream, std::size_t requested, void* user)
    {
        auto* playback = static_cast<Playback*>(user);
        while (requested > 0 && playback->reader.remaining() > 0) {
            void* buffer = nullptr;
            std::size_t size = std::min(requested, kMaxPieceBytes);
            if (pa_stream_begin_write(stream, &buffer, &size) < 0 || size == 0) {
                return; // asked again when the server wants more
            }
            const std::size_t got = playback->reader.read({static_cast<std::byte*>(buffer), size});
            if (got == 0) {
                pa_stream_cancel_write(stream);
                break;
            }
            pa_stream_write(stream, buffer, got, nullptr, 0, PA_SEEK_RELATIVE);
            requested -= std::min(requested, got);
        }
        if (playback->reader.remaining() == 0) {
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            if (pa_operation* drain = pa_stream_drain(stream, &Impl::onDrained, nullptr)) {
                pa_operation_unref(drain);
            }
        }
    }

    static void onDrained(pa_stream* stream, int, void*) { pa_stream_disconnect(stream); }

    // A stream that ended or failed is freed later, outside its own callback.
    static void onStreamState(pa_stream* stream, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && !impl->reapScheduled) {
            impl->reapScheduled = true;
            pa_mainloop_api_once(impl->api(), &Impl::reap, impl);
        }
    }

    static void reap(pa_mainloop_api*, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        impl->reapScheduled = false;
        impl->playbacks.remove_if(
            [](const auto& playback) { return !PA_STREAM_IS_GOOD(pa_stream_get_state(playback->stream.get())); });
    }

    // The main loop's lock guards the fields below; every callback runs with it held.
    std::list<std::unique_ptr<Playback>> playbacks;
    bool reapScheduled = false;
    pa_context* playbackContext = nullptr; // the connection the playbacks belong to
    // Last: its loop stops first, so no callback (a pending reap) outlives the fields above.
    PulseCore core;
};

PulseSoundPlayer::PulseSoundPlayer(std::string applicationName)
    : impl_(std::make_unique<Impl>(std::move(applicationName)))
{
}

PulseSoundPlayer::~PulseSoundPlayer() = default;

bool PulseSoundPlayer::play(const std::filesystem::path& file)
{
    auto reader = WavFrameReader::open(file);
    if (!reader || !impl_->core.connect()) {
        return false;
    }
    LoopLock lock(impl_->core.loop());
    if (!impl_->readyLocked()) {
        return false;
    }
    if (reader->remaining() == 0) {
        return true; // a valid file with nothing to play
    }
    return impl_->startLocked(std::move(*reader));
}

void PulseSoundPlayer::stopAll()
{
    if (!impl_->core.loop()) {
        return;
    }
    LoopLock lock(impl_->core.loop());
    impl_->playbacks.clear();
}

int PulseSoundPlayer::playingCount() const
{
    if (!impl_->core.loop()) {
        return 0;
    }
    LoopLock lock(impl_->core.loop());
    return static_cast<int>(std::count_if(impl_->playbacks.begin(), impl_->playbacks.end(), [](const auto& playback) {
        return PA_STREAM_IS_GOOD(pa_stream_get_state(playback->stream.get()));
    }));
}

void PulseSoundPlayer::setStreamNames(const StreamNames& names)
{
    impl_->core.setStreamNames(names);
}

} // namespace sg::audio
