#pragma once

#include "PulseHandles.h"
#include "WaveInPort.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace sg::audio {

class PulseCore;

// One record stream of the PulseAudio backend. Its state is guarded by the
// mainloop lock; commands take that lock unless the calling thread already
// holds it (a handler called from a stream callback), so a handler can
// queue, prepare and unprepare buffers, and even stop or reset, from inside.
class PulsePort final : public WaveInPort {
public:
    PulsePort(PulseCore& core, const PcmFormat& format, PortHandler handler);
    ~PulsePort() override;
    PulsePort(const PulsePort&) = delete;
    PulsePort& operator=(const PulsePort&) = delete;

    // Creates the stream on `source`, corked, and waits until the server runs
    // it. On success `opened` is on its way to the handler; on failure the
    // port is dead and its handler is never called. Call without the lock.
    PortError connect(const std::string& source);

    PcmFormat format() const override { return format_; }
    void setLatency(Latency latency) override { latency_ = latency; }
    PortError prepare(WaveBuffer& buffer) override;
    PortError unprepare(WaveBuffer& buffer) override;
    PortError queue(WaveBuffer& buffer) override;
    PortError start() override;
    void runAhead() override;
    void refreshName() override;
    PortError stop() override;
    PortError reset() override;
    PortError close() override;
    std::uint64_t droppedFrames() const override { return dropped_.load(); }
    PortError health() const override { return health_.load(); }

    // --- called by PulseCore ---
    // Runs the handler for one message; loop thread, no port state touched.
    void deliver(PortMessage message, WaveBuffer* buffer);
    // Marks the stream dead and returns every queued buffer with what it
    // holds. Mainloop lock held.
    void lose(PortError reason);

private:
    static void onStreamState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onMoved(pa_stream* stream, void* self);

    // Everything below: mainloop lock held.
    [[nodiscard]] PortError usable() const;
    // What a mixer calls this stream, from the core's names now.
    [[nodiscard]] std::string currentName() const;
    // Stores what the stream holds in the queued buffers; the first `skip`
    // bytes of it are dropped unseen.
    void consumeReadable(std::size_t skip = 0);
    // Drops the oldest input the stream holds, so that at most `limit` bytes
    // are left; returns how many bytes of the next fragment are still to go.
    std::size_t keepLatest(std::size_t limit);
    [[nodiscard]] std::size_t firstRoom() const; // bytes the head of the queue has left
    void store(const std::byte* data, std::size_t size);
    std::uint64_t giveBack(WaveBuffer* buffer);
    void cork(bool paused);
    void chooseFragment(const WaveBuffer& first);

    void releaseStream();

    PulseCore& core_;
    const PcmFormat format_;
    const PortHandler handler_;
    const std::uint32_t align_; // bytes per frame

    // The owner's thread only: written by setLatency, read by the first queue.
    Latency latency_ = Latency::low;

    // Guarded by the mainloop lock.
    pulse::StreamHandle stream_;
    std::deque<WaveBuffer*> queue_; // head is being filled
    bool started_ = false;
    bool closed_ = false;
    bool fragmentChosen_ = false;
    // Uncorked before the first start, its input held in the stream for that
    // start (runAhead); cleared by the first start.
    bool runningAhead_ = false;
    // A frame was stored since the last start: a hole the stream reports
    // before that (the flush and uncork of the start) is no gap in the
    // capture, which begins with its first frame.
    bool storedSinceStart_ = false;
    PortError lost_ = PortError::ok;

    std::atomic<pa_stream_state_t> streamState_{PA_STREAM_UNCONNECTED}; // read by a waiting open
    std::atomic<PortError> health_{PortError::ok};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace sg::audio
