#pragma once

#include "WaveInPort.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sg::audio {

// What the sound server tells about its inputs, kept current by the server's
// own events (an input plugged or unplugged, the default input changed, the
// server gone or back). Nothing here waits on the server: every call answers
// from what was last heard. Obtained from WaveInSystem::deviceEvents().
class DeviceEvents {
public:
    virtual ~DeviceEvents() = default;

    // Moves on after every change, once snapshot() shows it. Any thread; a
    // window may poll it from a timer and compare with the value it last saw.
    [[nodiscard]] virtual std::uint64_t generation() const = 0;

    // The inputs in device-number order (the default first), as last heard;
    // nullopt while the server is unreachable or before it first answered.
    [[nodiscard]] virtual std::optional<std::vector<InputDevice>> snapshot() const = 0;
};

} // namespace sg::audio
