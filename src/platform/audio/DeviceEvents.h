#pragma once

#include "WaveInPort.h"

#include <cstdint>
#include <functional>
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

    // Called after every change, on the sound server's thread: it must return
    // quickly and must not call into the audio system (hand the news to your
    // own thread, e.g. by a queued call). Replaces the previous listener;
    // null removes it. Returns once no call of the previous one runs.
    virtual void setListener(std::function<void()> listener) = 0;
};

} // namespace sg::audio
