#include "InputChoice.h"

#include "DeviceChoice.h"
#include "PulseWaveIn.h"
#include "SelectableInput.h"
#include "SimulatedWaveIn.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace sg::audio {

namespace {

constexpr std::string_view kLoseAfter = ",lose-after=";
constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;
constexpr std::string_view kUnpaced = ",unpaced";

// The simulated input fed in real time, with an optional device loss a fixed
// time after the first open.
class SimulatedInput final : public WaveInSystem {
public:
    explicit SimulatedInput(SimulatedInputSpec spec)
        : simulated_(std::move(spec.signal)), loseAfter_(spec.loseAfterSeconds)
    {
        if (!spec.unpaced) {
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
    void scheduleLoss(double seconds)
    {
        const auto delay =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        loss_ = std::jthread([this, delay](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (!wake.wait_for(lock, stop, delay, [] { return false; }) && !stop.stop_requested())
                simulated_.loseDevice();
        });
    }

    SimulatedWaveIn simulated_;
    const std::optional<double> loseAfter_;
    std::jthread unpaced_; // stopped before the input it feeds
    std::jthread loss_;    // last: stopped before the input it touches
};

} // namespace

std::optional<double> parseSeconds(const std::string& text, std::string& error)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (text.empty() || end != begin + text.size() || errno != 0 || !std::isfinite(value)) {
        error = "'" + text + "' is not a number of seconds";
        return std::nullopt;
    }
    if (value <= 0.0 || value > kMaxSeconds) {
        error = "the duration must be more than 0 and at most 86400 seconds, not '" + text + "'";
        return std::nullopt;
    }
    return value;
}

std::optional<SimulatedInputSpec> parseSimulatedInput(const std::string& spec, std::string& error)
{
    std::string signalSpec = spec;
    std::optional<double> loseAfter;
    bool unpaced = false;
    if (const auto at = spec.rfind(kLoseAfter); at != std::string::npos) {
        signalSpec = spec.substr(0, at);
        loseAfter = parseSeconds(spec.substr(at + kLoseAfter.size()), error);
        if (!loseAfter) {
            error = "--input: " + error;
            return std::nullopt;
        }
    }
    if (signalSpec.ends_with(kUnpaced)) {
        signalSpec.resize(signalSpec.size() - kUnpaced.size());
        unpaced = true;
    }
    std::string signalError;
    auto signal = SignalSource::parse(signalSpec, &signalError);
    if (!signal) {
        error = "--input: " + signalError;
        return std::nullopt;
    }
    return SimulatedInputSpec{std::move(*signal), loseAfter, unpaced};
}

std::unique_ptr<WaveInSystem> makeInputSystem(const InputOptions& options, std::string& error)
{
    std::unique_ptr<WaveInSystem> system;
    if (options.input) {
        auto spec = parseSimulatedInput(*options.input, error);
        if (!spec)
            return nullptr;
        system = std::make_unique<SimulatedInput>(std::move(*spec));
    } else {
        system = std::make_unique<PulseWaveIn>();
    }
    if (options.device) {
        auto chosen = std::make_unique<SelectableInput>(std::move(system));
        chosen->selectNamed(*options.device);
        system = std::move(chosen);
    }
    return system;
}

} // namespace sg::audio
