/*
 * Turns a user's device choice into a device number. A choice made only of digits is checked
 * against the list size and nothing else. Otherwise an exact id or description wins. Failing that,
 * a case-insensitive part match counts only when exactly one device has it.
 */
#include "DeviceChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sg::audio {

namespace {

std::string lower(std::string text)
{
    // Each char goes through unsigned char, because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<unsigned> number(const std::string& text)
{
    unsigned value = 0;
    // The whole text must be digits: "2" gives 2, while "", "2a", "-1" or a value past unsigned's
    // range give nullopt and are matched as names.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<InputDevice> numberedDevices(WaveInSystem& system)
{
    std::vector<InputDevice> listed = system.devices();
    // Every device marked default moves to the front, and the rest keep the order the system
    // listed them in.
    std::stable_partition(listed.begin(), listed.end(), [](const InputDevice& d) { return d.isDefault; });
    return listed;
}

std::optional<unsigned> resolveDevice(WaveInSystem& system, const std::string& choice, std::string& error)
{
    return resolveDevice(numberedDevices(system), choice, error);
}

std::optional<unsigned> resolveDevice(const std::vector<InputDevice>& devices, const std::string& choice,
                                      std::string& error)
{
    // Once the choice is a number, names are never tried. An out-of-range number reports the valid
    // span, such as "0 to 2" for three devices.
    if (const auto index = number(choice)) {
        if (*index < devices.size())
            return *index;
        error = devices.empty() ? "no input device"
                                : "no input device number " + choice + " (0 to " + std::to_string(devices.size() - 1) +
                                      ", see 'songguo-mic devices')";
        return std::nullopt;
    }
    // Exact matches are tried first, so a name that is also part of another device's name still
    // picks one device.
    for (unsigned i = 0; i < devices.size(); ++i)
        if (devices[i].id == choice || devices[i].description == choice)
            return i;
    const std::string wanted = lower(choice);
    std::optional<unsigned> found;
    for (unsigned i = 0; i < devices.size(); ++i) {
        if (lower(devices[i].id).find(wanted) == std::string::npos &&
            lower(devices[i].description).find(wanted) == std::string::npos)
            continue;
        // The loop keeps scanning after a hit so that a second match is caught as ambiguous.
        if (found) {
            error = "'" + choice + "' names more than one input device (see 'songguo-mic devices')";
            return std::nullopt;
        }
        found = i;
    }
    if (!found)
        error = "no input device named '" + choice + "' (see 'songguo-mic devices')";
    return found;
}

} // namespace sg::audio
