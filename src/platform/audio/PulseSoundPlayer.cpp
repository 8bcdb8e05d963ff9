#include "PulseSoundPlayer.h"

#include "PulseHandles.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <span>
#include <system_error>

namespace sg::audio {

namespace {

constexpr pa_usec_t kConnectTimeout = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t kTargetLatency = 100 * PA_USEC_PER_MSEC;

using pulse::ContextHandle;
using pulse::LoopLock;
using pulse::MainloopHandle;
using pulse::StreamHandle;

struct Playback {
    WavSound sound;
    std::size_t written = 0;
    StreamHandle stream; // disconnecting takes the sound off the output at once
};

} // namespace

struct PulseSoundPlayer::Impl {
    explicit Impl(std::string name) : applicationName(std::move(name))
    {
        mainloop.reset(pa_threaded_mainloop_new());
        if (mainloop && pa_threaded_mainloop_start(mainloop.get()) < 0) {
            mainloop.reset();
        }
    }

    ~Impl()
    {
        if (!mainloop) {
            return;
        }
        {
            LoopLock lock(mainloop.get());
            playbacks.clear();
            context.reset();
        }
        mainloop.reset(); // joins the loop's thread; a pending reap finds nothing
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    [[nodiscard]] pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(mainloop.get()); }

    // Brings the connection to the ready state; the lock must be held. Waits
    // at most kConnectTimeout for a server that accepts but does not answer.
    bool connectLocked()
    {
        if (context) {
            const auto state = pa_context_get_state(context.get());
            if (state == PA_CONTEXT_READY) {
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                playbacks.clear(); // their streams died with the connection
                context.reset();
            }
        }
        if (!context) {
            context.reset(pa_context_new(api(), applicationName.c_str()));
            if (!context) {
                return false;
            }
            pa_context_set_state_callback(context.get(), &Impl::onContextState, this);
            if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                context.reset();
                return false;
            }
        }
        TimeoutFlag timeout{mainloop.get()};
        pa_time_event* timer =
            pa_context_rttime_new(context.get(), pa_rtclock_now() + kConnectTimeout, &Impl::onTimeout, &timeout);
        auto state = pa_context_get_state(context.get());
        while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY && !timeout.expired) {
            pa_threaded_mainloop_wait(mainloop.get());
            state = pa_context_get_state(context.get());
        }
        if (timer) {
            api()->time_free(timer);
        }
        return state == PA_CONTEXT_READY;
    }

    bool startLocked(WavSound sound)
    {
        const pa_sample_spec spec{sound.format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE,
                                  static_cast<std::uint32_t>(sound.format.sampleRate),
                                  static_cast<std::uint8_t>(sound.format.channels)};
        auto playback = std::make_unique<Playback>();
        playback->sound = std::move(sound);
        playback->stream.reset(pa_stream_new(context.get(), "sound", &spec, nullptr));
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

    static void onContextState(pa_context*, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        pa_threaded_mainloop_signal(impl->mainloop.get(), 0);
    }

    struct TimeoutFlag {
        pa_threaded_mainloop* loop;
        bool expired = false;
    };

    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* flag)
    {
        auto* timeout = static_cast<TimeoutFlag*>(flag);
        timeout->expired = true;
        pa_threaded_mainloop_signal(timeout->loop, 0);
    }

    // Feeds the server what it asks for; after the last byte, lets the
    // stream play out and then disconnects it.
    static void onWritable(pa_stream* stream, std::size_t requested, void* user)
    {
        auto* playback = static_cast<Playback*>(user);
        const auto& frames = playback->sound.frames;
        const std::size_t chunk = std::min(requested, frames.size() - playback->written);
        if (chunk > 0) {
            pa_stream_write(stream, frames.data() + playback->written, chunk, nullptr, 0, PA_SEEK_RELATIVE);
            playback->written += chunk;
        }
        if (playback->written == frames.size()) {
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

    const std::string applicationName;
    MainloopHandle mainloop;
    // The main loop's lock guards the fields below; every callback runs with it held.
    ContextHandle context;
    std::list<std::unique_ptr<Playback>> playbacks;
    bool reapScheduled = false;
};

PulseSoundPlayer::PulseSoundPlayer(std::string applicationName)
    : impl_(std::make_unique<Impl>(std::move(applicationName)))
{
}

PulseSoundPlayer::~PulseSoundPlayer() = default;

bool PulseSoundPlayer::play(const std::filesystem::path& file)
{
    auto sound = readWavSound(file);
    if (!sound || !impl_->mainloop) {
        return false;
    }
    LoopLock lock(impl_->mainloop.get());
    if (!impl_->connectLocked()) {
        return false;
    }
    if (sound->frames.empty()) {
        return true; // a valid file with nothing to play
    }
    return impl_->startLocked(std::move(*sound));
}

void PulseSoundPlayer::stopAll()
{
    if (!impl_->mainloop) {
        return;
    }
    LoopLock lock(impl_->mainloop.get());
    impl_->playbacks.clear();
}

int PulseSoundPlayer::playingCount() const
{
    if (!impl_->mainloop) {
        return 0;
    }
    LoopLock lock(impl_->mainloop.get());
    return static_cast<int>(std::count_if(impl_->playbacks.begin(), impl_->playbacks.end(), [](const auto& playback) {
        return PA_STREAM_IS_GOOD(pa_stream_get_state(playback->stream.get()));
    }));
}

} // namespace sg::audio
