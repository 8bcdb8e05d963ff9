/*
 * Checks port formats against the allowed channel, rate and bit lists, and numbers devices with
 * the default input first.
 */
#include "WaveInPort.h"

#include <algorithm>
#include <iterator>

namespace sg::audio {

bool isPortFormat(const PcmFormat& format)
{
    // All three must appear in their lists.
    return std::ranges::find(kPortChannels, format.channels) != std::end(kPortChannels) &&
           std::ranges::find(kPortRates, format.sampleRate) != std::end(kPortRates) &&
           std::ranges::find(kPortBits, format.bitsPerSample) != std::end(kPortBits);
}

std::vector<InputDevice> numberedDevices(std::vector<InputDevice> listed)
{
    // A stable partition keeps the others' listed order; several defaults keep theirs too.
    std::stable_partition(listed.begin(), listed.end(), [](const InputDevice& d) { return d.isDefault; });
    return listed;
}

std::string WaveInSystem::deviceId(unsigned device)
{
    const std::vector<InputDevice> numbered = numberedDevices(devices());
    // An index past the list gives an empty id.
    return device < numbered.size() ? numbered[device].id : std::string{};
}

} // namespace sg::audio
