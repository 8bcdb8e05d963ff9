// A WaveInSystem that passes every call to a simulated input of its own, for
// tests that give the input something the simulated one does not have
// (server events, a slow open). Header only.
#pragma once

#include "platform/audio/SimulatedWaveIn.h"

#include <memory>
#include <utility>
#include <vector>

namespace sg::test {

class SimulatedInputWrapper : public audio::WaveInSystem {
public:
    explicit SimulatedInputWrapper(audio::SignalSource signal = audio::SignalSource::silence())
        : simulated(std::move(signal))
    {
    }

    audio::SimulatedWaveIn simulated;

    unsigned deviceCount() override { return simulated.deviceCount(); }
    std::vector<audio::InputDevice> devices() override { return simulated.devices(); }
    audio::PortError queryFormat(unsigned device, const audio::PcmFormat& format) override
    {
        return simulated.queryFormat(device, format);
    }
    audio::PortError open(unsigned device, const audio::PcmFormat& format, audio::PortHandler handler,
                          std::unique_ptr<audio::WaveInPort>& port) override
    {
        return simulated.open(device, format, std::move(handler), port);
    }
};

} // namespace sg::test
