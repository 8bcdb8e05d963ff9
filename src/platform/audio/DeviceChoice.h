#pragma once

#include "WaveInPort.h"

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
// The same within `devices`, a list in device-number order; asks no server.
[[nodiscard]] std::optional<unsigned> resolveDevice(const std::vector<InputDevice>& devices, const std::string& choice,
                                                    std::string& error);

} // namespace sg::audio
