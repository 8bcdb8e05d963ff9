#pragma once

#include "AudioThread.h"
#include "SignalSource.h"
#include "WaveInPort.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace sg::audio {

class SimulatedPort;

// A deterministic input for tests and demonstrations. Nothing is captured
// until someone feeds it: a test pushes samples or advances the signal's
// clock by hand, or `startClock` feeds it in real time. Every feed reaches
// every started port, in that port's own format, and returns after the
// completions it caused have run. Faults can be injected at any time.
//
// The system must outlive the ports it opened.
class SimulatedWaveIn final : public WaveInSystem {
public:
    explicit SimulatedWaveIn(SignalSource signal = SignalSource::silence());
    ~SimulatedWaveIn() override;

    // --- faults ---
    void setDeviceCount(unsigned count);
    void setRefuseFormat(bool refuse); // queryFormat and open answer formatRefused
    void setRefuseOpen(bool refuse);   // open answers openRefused
    // Every open port returns its queued buffers with what they hold and dies:
    // from then on start/stop/queue/prepare answer deviceLost.
    void loseDevice();
    // Every started port returns its head buffer with 0 bytes.
    void completeEmpty();

    // --- feeding ---
    void setSignal(SignalSource signal);
    // Each sample goes to every channel of every started port (8-bit ports get (s >> 8) + 128).
    void pushSamples(std::span<const std::int16_t> monoSamples);
    // Raw bytes to every started port, whatever its format.
    void pushBytes(std::span<const std::byte> bytes);
    // Renders `elapsed` of the signal into every started port.
    void advance(std::chrono::microseconds elapsed);
    // Feeds the signal in real time, every 10 ms, until stopClock or destruction.
    void startClock();
    void stopClock();

    [[nodiscard]] unsigned openPortCount() const;

    // --- WaveInSystem ---
    unsigned deviceCount() override;
    std::vector<InputDevice> devices() override;
    PortError queryFormat(unsigned device, const PcmFormat& format) override;
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override;

private:
    friend class SimulatedPort;
    void forget(SimulatedPort* port);
    template <typename Fn> void forEachPort(Fn fn);

    std::atomic<unsigned> deviceCount_{1};
    std::atomic<bool> refuseFormat_{false};
    std::atomic<bool> refuseOpen_{false};

    // Guards ports_, signal_, elapsed_. Never held while a handler runs: a
    // handler may open, close or feed.
    mutable std::mutex mutex_;
    std::vector<SimulatedPort*> ports_; // open ports, in opening order
    std::shared_ptr<const SignalSource> signal_;
    std::chrono::microseconds elapsed_{0}; // signal time fed so far

    std::mutex clockMutex_; // guards clock_ start/stop
    std::jthread clock_;

    AudioThread audio_; // last: destroyed first, after the clock stopped
};

} // namespace sg::audio
