#pragma once

#include "WaveInPort.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// The inputs in device-number order: number 0 is the default input, the
// others follow in the order the system lists them.
[[nodiscard]] std::vector<InputDevice> numberedDevices(WaveInSystem& system);

// The device number that `choice` (a number, or a device's id or description,
// exactly or as the only partial match, without case) names; nullopt with
// `error` set when it names none.
[[nodiscard]] std::optional<unsigned> resolveDevice(WaveInSystem& system, const std::string& choice,
                                                    std::string& error);

// What device 0 stands for while the chosen input is absent.
enum class WhenChoiceAbsent {
    noDevice,      // nothing: opening device 0 answers noDevice
    defaultDevice, // the default input, until the chosen one is back
};

// A system whose device 0 is the chosen input (with no choice: the default
// input); every other number passes through. The choice is resolved at each
// query and open, so an input named by NAME is found again after it was
// unplugged and plugged back. chooseDevice may change it from any thread.
class ChosenDeviceWaveIn final : public WaveInSystem {
public:
    ChosenDeviceWaveIn(std::unique_ptr<WaveInSystem> inner, std::optional<std::string> choice,
                       WhenChoiceAbsent absent = WhenChoiceAbsent::noDevice);

    unsigned deviceCount() override;
    std::vector<InputDevice> devices() override;
    PortError queryFormat(unsigned device, const PcmFormat& format) override;
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override;
    std::string deviceId(unsigned device) override;
    DeviceEvents* deviceEvents() override { return inner_->deviceEvents(); }
    bool chooseDevice(std::optional<std::string> choice) override;

private:
    std::optional<unsigned> map(unsigned device);

    std::unique_ptr<WaveInSystem> inner_;
    const WhenChoiceAbsent absent_;
    std::mutex choiceMutex_; // guards choice_
    std::optional<std::string> choice_;
};

} // namespace sg::audio
