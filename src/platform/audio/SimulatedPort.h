#pragma once

#include "BufferRules.h"
#include "SimulatedWaveIn.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace sg::audio {

// One open simulated stream. Its state is guarded by `mutex_`; the handler
// always runs on the system's audio thread with no lock held.
class SimulatedPort final : public WaveInPort {
public:
    SimulatedPort(SimulatedWaveIn& system, const PcmFormat& format, PortHandler handler, std::uint64_t startFrame);
    ~SimulatedPort() override;

    PcmFormat format() const override { return format_; }
    PortError prepare(WaveBuffer& buffer) override;
    PortError unprepare(WaveBuffer& buffer) override;
    PortError queue(WaveBuffer& buffer) override;
    PortError start() override;
    void runAhead() override;
    PortError stop() override;
    PortError reset() override;
    PortError close() override;
    std::uint64_t droppedFrames() const override { return dropped_.load(); }
    PortError health() const override;

    // --- called by the system on the audio thread ---
    void sendOpened() { handler_(*this, PortMessage::opened, nullptr); }
    void feed(std::span<const std::byte> bytes);
    void feedSignal(const SignalSource& signal, std::uint64_t untilFrame);
    void returnHeadEmpty();
    void lose();

    const PcmFormat& portFormat() const { return format_; }

private:
    // ok, or why the stream cannot be used. Caller holds mutex_.
    PortError usable() const { return streamUsable(closed_, lost_); }
    void complete(WaveBuffer* buffer);
    void hold(std::span<const std::byte> bytes); // caller holds mutex_

    SimulatedWaveIn& system_;
    const PcmFormat format_;
    const PortHandler handler_;
    std::uint64_t signalFrame_; // audio thread only: frames of the signal rendered so far

    mutable std::mutex mutex_;      // guards the fields below
    std::deque<WaveBuffer*> queue_; // queued buffers, head is being filled
    bool started_ = false;
    bool closed_ = false;
    bool lost_ = false;
    bool runningAhead_ = false;   // fed before the first start: held for it
    std::vector<std::byte> held_; // what it heard meanwhile, the latest second at most
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace sg::audio
