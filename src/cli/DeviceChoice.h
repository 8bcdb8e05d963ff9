#pragma once

#include "platform/audio/WaveInPort.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sg::cli {

// The inputs in device-number order: number 0 is the default input, the
// others follow in the order the system lists them.
[[nodiscard]] std::vector<audio::InputDevice> numberedDevices(audio::WaveInSystem& system);

// The device number that `choice` (a number, or a device's id or description,
// exactly or as the only partial match, without case) names; nullopt with
// `error` set when it names none.
[[nodiscard]] std::optional<unsigned> resolveDevice(audio::WaveInSystem& system, const std::string& choice,
                                                    std::string& error);

// A system whose device 0 is the chosen input; every other number passes
// through. The choice is resolved at each query and open, so an input named
// by NAME is found again after it was unplugged and plugged back.
class ChosenDeviceWaveIn final : public audio::WaveInSystem {
public:
    ChosenDeviceWaveIn(std::unique_ptr<audio::WaveInSystem> inner, std::string choice);

    unsigned deviceCount() override;
    std::vector<audio::InputDevice> devices() override;
    audio::PortError queryFormat(unsigned device, const audio::PcmFormat& format) override;
    audio::PortError open(unsigned device, const audio::PcmFormat& format, audio::PortHandler handler,
                          std::unique_ptr<audio::WaveInPort>& port) override;

    [[nodiscard]] audio::WaveInSystem& inner() { return *inner_; }

private:
    std::optional<unsigned> map(unsigned device);

    std::unique_ptr<audio::WaveInSystem> inner_;
    const std::string choice_;
};

} // namespace sg::cli
