#pragma once

#include "PulseHandles.h"
#include "SelfListening.h"

#include <atomic>
#include <cstdint>

namespace sg::audio {

class PulseCore;

// Self-listening on one PulseCore: a record stream on the input and a
// playback stream to the default output in the input's own format, the
// recorded fragments written to the playback stream on the loop thread as
// they arrive. Both ask for small buffers (kFragmentMs, kTargetMs), which is
// what keeps the delay near the server's own loopback module.
class PulseLoopback final : public SelfListening {
public:
    explicit PulseLoopback(PulseCore& core);
    ~PulseLoopback() override; // stops; call without the mainloop lock

    ListenStart start(const std::string& source) override;
    void stop() override;
    bool running() const override { return running_.load(); }
    void hold(bool held) override;
    std::optional<double> latencyMs() override;
    PortError health() const override { return health_.load(); }

    static constexpr int kFragmentMs = 5; // what the record stream hands over at once
    static constexpr int kTargetMs = 10;  // what the playback stream keeps queued
    static constexpr int kMostAheadMs = 20;

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    // Whether `size` more bytes keep what the output has yet to play within
    // kMostAheadMs; a burst beyond it (the input's start, a late wake-up) is
    // dropped, so the delay cannot settle higher. Mainloop lock held.
    bool roomFor(pa_stream* playback, std::size_t size);
    void closeStreams(); // mainloop lock held

    PulseCore& core_;

    // Mainloop lock.
    pulse::StreamHandle record_;
    pulse::StreamHandle playback_;
    bool held_ = false;

    std::atomic<std::uint64_t> dropped_{0}; // recorded chunks not played
    std::atomic<int> streamsReady_{0};      // of the two streams of this start
    std::atomic<bool> running_{false};
    std::atomic<PortError> health_{PortError::ok};
};

} // namespace sg::audio
