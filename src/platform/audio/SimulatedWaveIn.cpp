/*
 * A simulated input system that stands in for the sound server. open registers a SimulatedPort and
 * posts its opened message to the audio thread. Callers then drive every open port with
 * pushSamples, pushBytes, advance, completeEmpty or loseDevice, each running on the audio thread
 * through forEachPort. advance converts elapsed time into a frame count at each port's rate and
 * renders the current signal up to it; startClock calls advance every 10 ms from its own thread. A
 * port unregisters itself through forget on the audio thread, which keeps the raw pointers in
 * ports_ valid there.
 */
#include "SimulatedWaveIn.h"

#include "SimulatedPort.h"

#include <algorithm>

namespace sg::audio {

SimulatedWaveIn::SimulatedWaveIn(SignalSource signal) : signal_(std::make_shared<const SignalSource>(std::move(signal)))
{
}

SimulatedWaveIn::~SimulatedWaveIn()
{
    // The clock thread calls advance on this object, so it is joined before the members are
    // destroyed.
    stopClock();
}

void SimulatedWaveIn::setDeviceCount(unsigned count)
{
    deviceCount_ = count;
}

void SimulatedWaveIn::setRefuseFormat(bool refuse)
{
    refuseFormat_ = refuse;
}

void SimulatedWaveIn::setRefuseOpen(bool refuse)
{
    refuseOpen_ = refuse;
}

template <typename Fn> void SimulatedWaveIn::forEachPort(Fn fn)
{
    // Runs on the audio thread, where ports unregister (forget), so a port
    // still registered when its turn comes stays alive while fn runs. The
    // lock is not held during fn: its handlers may call into the system.
    audio_.runAndWait([&] {
        std::vector<SimulatedPort*> snapshot;
        {
            std::lock_guard lock(mutex_);
            // The lock is released after the copy, so fn runs unlocked.
            snapshot = ports_;
        }
        for (SimulatedPort* port : snapshot) {
            {
                std::lock_guard lock(mutex_);
                // Each port is looked up again just before its turn, since an earlier fn call may
                // have removed it.
                if (std::find(ports_.begin(), ports_.end(), port) == ports_.end())
                    continue; // a handler closed it meanwhile
            }
            fn(*port);
        }
    });
}

void SimulatedWaveIn::loseDevice()
{
    forEachPort([](SimulatedPort& port) { port.lose(); });
}

void SimulatedWaveIn::completeEmpty()
{
    forEachPort([](SimulatedPort& port) { port.returnHeadEmpty(); });
}

void SimulatedWaveIn::setSignal(SignalSource signal)
{
    // Built outside the lock. Because it is shared, an advance already running keeps the signal it
    // took even after the signal is replaced.
    auto shared = std::make_shared<const SignalSource>(std::move(signal));
    std::lock_guard lock(mutex_);
    signal_ = std::move(shared);
}

void SimulatedWaveIn::pushSamples(std::span<const std::int16_t> monoSamples)
{
    forEachPort([&](SimulatedPort& port) {
        const PcmFormat& format = port.portFormat();
        std::vector<std::byte> bytes;
        // Each mono sample is copied into every channel of the port's format.
        bytes.reserve(monoSamples.size() * static_cast<std::size_t>(format.blockAlign()));
        for (const std::int16_t s : monoSamples)
            for (int ch = 0; ch < format.channels; ++ch)
                appendPcmSample(s, format.bitsPerSample, bytes);
        port.feed(bytes);
    });
}

void SimulatedWaveIn::pushBytes(std::span<const std::byte> bytes)
{
    forEachPort([&](SimulatedPort& port) { port.feed(bytes); });
}

void SimulatedWaveIn::advance(std::chrono::microseconds elapsed)
{
    std::chrono::microseconds now;
    std::shared_ptr<const SignalSource> signal;
    {
        std::lock_guard lock(mutex_);
        elapsed_ += elapsed;
        now = elapsed_;
        signal = signal_;
    }
    forEachPort([&](SimulatedPort& port) {
        const auto rate = static_cast<std::uint64_t>(port.portFormat().sampleRate);
        // For example, 250000 µs elapsed at 48000 Hz gives frame 12000; each port renders from its
        // own position up to that frame.
        port.feedSignal(*signal, static_cast<std::uint64_t>(now.count()) * rate / 1000000u);
    });
}

void SimulatedWaveIn::startClock()
{
    std::lock_guard lock(clockMutex_);
    // A second start is ignored while the clock runs.
    if (clock_.joinable())
        return;
    clock_ = std::jthread([this](std::stop_token stop) {
        using namespace std::chrono;
        // sleep_until with next stepped 10 ms at a time keeps the cadence from drifting by the
        // time advance takes.
        auto next = steady_clock::now();
        while (!stop.stop_requested()) {
            next += milliseconds(10);
            std::this_thread::sleep_until(next);
            advance(milliseconds(10));
        }
    });
}

void SimulatedWaveIn::stopClock()
{
    std::lock_guard lock(clockMutex_);
    if (clock_.joinable()) {
        clock_.request_stop();
        clock_.join();
    }
}

unsigned SimulatedWaveIn::openPortCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(ports_.size());
}

unsigned SimulatedWaveIn::deviceCount()
{
    return deviceCount_;
}

std::vector<InputDevice> SimulatedWaveIn::devices()
{
    std::vector<InputDevice> list;
    for (unsigned i = 0; i < deviceCount_; ++i)
        list.push_back({"simulated-" + std::to_string(i), "Simulated input " + std::to_string(i), i == 0});
    return list;
}

PortError SimulatedWaveIn::queryFormat(unsigned device, const PcmFormat& format)
{
    if (device >= deviceCount_)
        return PortError::noDevice;
    // Any format passing isPortFormat is accepted unless refusal is switched on.
    if (refuseFormat_ || !isPortFormat(format))
        return PortError::formatRefused;
    return PortError::ok;
}

PortError SimulatedWaveIn::open(unsigned device, const PcmFormat& format, PortHandler handler,
                                std::unique_ptr<WaveInPort>& port)
{
    if (const PortError e = queryFormat(device, format); e != PortError::ok)
        return e;
    if (refuseOpen_)
        return PortError::openRefused;
    std::uint64_t startFrame = 0;
    SimulatedPort* created = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Uses the same formula as advance, so a port opened later starts at the current signal
        // time instead of frame 0.
        startFrame =
            static_cast<std::uint64_t>(elapsed_.count()) * static_cast<std::uint64_t>(format.sampleRate) / 1000000u;
        auto owned = std::make_unique<SimulatedPort>(*this, format, std::move(handler), startFrame);
        created = owned.get();
        ports_.push_back(created);
        port = std::move(owned);
    }
    // The opened message arrives later on the audio thread, not from inside open.
    audio_.post([this, created] {
        {
            std::lock_guard lock(mutex_);
            // A port destroyed before this task ran has already been erased by forget, so it is
            // skipped.
            if (std::find(ports_.begin(), ports_.end(), created) == ports_.end())
                return;
        }
        created->sendOpened(); // still registered, so alive: it unregisters on this thread
    });
    return PortError::ok;
}

void SimulatedWaveIn::forget(SimulatedPort* port)
{
    // Wait for tasks already posted for this port (e.g. its `opened`) to run.
    audio_.runAndWait([&] {
        std::lock_guard lock(mutex_);
        std::erase(ports_, port);
    });
}

} // namespace sg::audio
