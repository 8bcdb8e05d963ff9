#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

// Owning handles for the libpulse objects of the PulseAudio backend (the
// input and the sound player) and the lock that guards them. Internal to platform/audio: nothing outside this
// folder includes a PulseAudio header.
namespace sg::audio::pulse {

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* loop) const
    {
        pa_threaded_mainloop_stop(loop); // joins the loop thread; a no-op when it never ran
        pa_threaded_mainloop_free(loop);
    }
};
using MainloopHandle = std::unique_ptr<pa_threaded_mainloop, MainloopDeleter>;

// The deleters below run with the mainloop lock held (or on its thread).
struct ContextDeleter {
    void operator()(pa_context* context) const
    {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
using ContextHandle = std::unique_ptr<pa_context, ContextDeleter>;

// Disconnecting cancels the stream's pending operations, so no callback can
// reach what the stream served; a playback stream also leaves the output at once.
struct StreamDeleter {
    void operator()(pa_stream* stream) const
    {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
using StreamHandle = std::unique_ptr<pa_stream, StreamDeleter>;

struct OperationDeleter {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using OperationHandle = std::unique_ptr<pa_operation, OperationDeleter>;

// Cancels a query that has not finished (so its callback never runs with a
// stale pointer) and releases it. Mainloop lock held.
void cancelAndRelease(OperationHandle& operation);

// Holds the mainloop lock for its scope, unless the calling thread holds it
// already: the loop thread holds it while it runs callbacks, except inside a
// `pa_threaded_mainloop_once_unlocked` callback (see UnlockedScope), where it
// may and must take it like any other thread.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop);
    ~LoopLock();
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

    // True when the calling thread holds `loop`'s lock without taking it.
    [[nodiscard]] static bool heldImplicitly(pa_threaded_mainloop* loop);

private:
    pa_threaded_mainloop* loop_;
    bool taken_;
};

// Marks the calling loop thread as running a once-unlocked callback of `loop`.
class UnlockedScope {
public:
    explicit UnlockedScope(pa_threaded_mainloop* loop);
    ~UnlockedScope();
    UnlockedScope(const UnlockedScope&) = delete;
    UnlockedScope& operator=(const UnlockedScope&) = delete;

    [[nodiscard]] static bool active(pa_threaded_mainloop* loop);

private:
    pa_threaded_mainloop* previous_;
};

} // namespace sg::audio::pulse
