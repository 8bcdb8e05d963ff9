#include "InputChoice.h"

#include "DeviceChoice.h"
#include "SelectableInput.h"
#include "SimulatedWaveIn.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sg::audio {

namespace {

// Waits `delay` on a thread of its own, then runs `then`; nothing when the
// thread is stopped first.
std::jthread after(std::chrono::steady_clock::duration delay, std::function<void()> then)
{
    return std::jthread([delay, then = std::move(then)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, stop, delay, [] { return false; }) && !stop.stop_requested())
            then();
    });
}

std::chrono::steady_clock::duration seconds(double value)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

// The simulated input fed in real time, with an optional late start (the
// time a sound server may take to deliver a stream's first frames) and an
// optional device loss a fixed time after the first open.
class SimulatedInput final : public WaveInSystem {
public:
    explicit SimulatedInput(SimulatedInputSpec spec)
        : simulated_(std::move(spec.signal)), loseAfter_(spec.loseAfterSeconds)
    {
        if (!spec.unpaced) {
            if (spec.startAfterSeconds)
                start_ = after(seconds(*spec.startAfterSeconds), [this] { simulated_.startClock(); });
            else
                simulated_.startClock();
            return;
        }
        // For benchmarks: the signal as fast as the ports take it, once one is open.
        unpaced_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (simulated_.openPortCount() > 0)
                    simulated_.advance(std::chrono::milliseconds(10));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    ~SimulatedInput() override
    {
        if (start_.joinable()) {
            start_.request_stop();
            start_.join();
        }
        if (unpaced_.joinable()) {
            unpaced_.request_stop();
            unpaced_.join();
        }
        if (loss_.joinable()) {
            loss_.request_stop();
            loss_.join();
        }
        simulated_.stopClock();
    }

    unsigned deviceCount() override { return simulated_.deviceCount(); }
    std::vector<InputDevice> devices() override { return simulated_.devices(); }
    PortError queryFormat(unsigned device, const PcmFormat& format) override
    {
        return simulated_.queryFormat(device, format);
    }

    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override
    {
        const PortError result = simulated_.open(device, format, std::move(handler), port);
        if (result == PortError::ok && loseAfter_ && !loss_.joinable())
            scheduleLoss(*loseAfter_);
        return result;
    }

private:
    // Called on the opening thread only, so loss_ needs no lock.
    void scheduleLoss(double delay)
    {
        loss_ = after(seconds(delay), [this] { simulated_.loseDevice(); });
    }

    SimulatedWaveIn simulated_;
    const std::optional<double> loseAfter_;
    std::jthread start_;   // starts the clock late; stopped before the input it starts
    std::jthread unpaced_; // stopped before the input it feeds
    std::jthread loss_;    // last: stopped before the input it touches
};

} // namespace

std::unique_ptr<WaveInSystem> makeInputSystem(const InputOptions& options, MakeServerInput makeServerInput,
                                              std::string& error)
{
    std::unique_ptr<WaveInSystem> system;
    if (options.input) {
        auto spec = parseSimulatedInput(*options.input, error);
        if (!spec)
            return nullptr;
        system = std::make_unique<SimulatedInput>(std::move(*spec));
    } else {
        system = makeServerInput();
    }
    if (options.device) {
        auto chosen = std::make_unique<SelectableInput>(std::move(system));
        chosen->selectNamed(*options.device);
        system = std::move(chosen);
    }
    return system;
}

} // namespace sg::audio
