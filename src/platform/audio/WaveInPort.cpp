#include "WaveInPort.h"

#include <algorithm>
#include <iterator>

namespace sg::audio {

bool isPortFormat(const PcmFormat& format)
{
    return std::ranges::find(kPortChannels, format.channels) != std::end(kPortChannels) &&
           std::ranges::find(kPortRates, format.sampleRate) != std::end(kPortRates) &&
           std::ranges::find(kPortBits, format.bitsPerSample) != std::end(kPortBits);
}

std::vector<InputDevice> numberedDevices(std::vector<InputDevice> listed)
{
    std::stable_partition(listed.begin(), listed.end(), [](const InputDevice& d) { return d.isDefault; });
    return listed;
}

std::string WaveInSystem::deviceId(unsigned device)
{
    const std::vector<InputDevice> numbered = numberedDevices(devices());
    return device < numbered.size() ? numbered[device].id : std::string{};
}

const char* describe(PortError error)
{
    switch (error) {
    case PortError::ok: return "ok";
    case PortError::noDevice: return "no input device";
    case PortError::formatRefused: return "the input device does not accept this format";
    case PortError::openRefused: return "the input device could not be opened";
    case PortError::serverGone: return "the audio server is not reachable";
    case PortError::deviceLost: return "the input device was lost";
    case PortError::invalidBuffer: return "invalid capture buffer";
    case PortError::stillQueued: return "a capture buffer is still queued";
    case PortError::closed: return "the input device is closed";
    }
    return "unknown audio error";
}

} // namespace sg::audio
