#include "DeviceChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sg::audio {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<unsigned> number(const std::string& text)
{
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<InputDevice> numberedDevices(WaveInSystem& system)
{
    return numberedDevices(system.devices());
}

std::optional<unsigned> resolveDevice(WaveInSystem& system, const std::string& choice, std::string& error)
{
    const std::vector<InputDevice> devices = numberedDevices(system);
    if (const auto index = number(choice)) {
        if (*index < devices.size())
            return *index;
        error = devices.empty() ? "no input device"
                                : "no input device number " + choice + " (0 to " + std::to_string(devices.size() - 1) +
                                      ", see 'songguo-mic devices')";
        return std::nullopt;
    }
    for (unsigned i = 0; i < devices.size(); ++i)
        if (devices[i].id == choice || devices[i].description == choice)
            return i;
    const std::string wanted = lower(choice);
    std::optional<unsigned> found;
    for (unsigned i = 0; i < devices.size(); ++i) {
        if (lower(devices[i].id).find(wanted) == std::string::npos &&
            lower(devices[i].description).find(wanted) == std::string::npos)
            continue;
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

ChosenDeviceWaveIn::ChosenDeviceWaveIn(std::unique_ptr<WaveInSystem> inner, std::optional<std::string> choice,
                                       WhenChoiceAbsent absent)
    : inner_(std::move(inner)), absent_(absent), choice_(std::move(choice))
{
}

std::optional<unsigned> ChosenDeviceWaveIn::map(unsigned device)
{
    if (device != 0)
        return device;
    std::optional<std::string> choice;
    {
        std::lock_guard lock(choiceMutex_);
        choice = choice_;
    }
    if (!choice)
        return 0u;
    std::string ignored;
    const std::optional<unsigned> chosen = resolveDevice(*inner_, *choice, ignored);
    if (!chosen && absent_ == WhenChoiceAbsent::defaultDevice)
        return 0u;
    return chosen;
}

bool ChosenDeviceWaveIn::chooseDevice(std::optional<std::string> choice)
{
    std::lock_guard lock(choiceMutex_);
    choice_ = std::move(choice);
    return true;
}

std::string ChosenDeviceWaveIn::deviceId(unsigned device)
{
    const auto mapped = map(device);
    return mapped ? inner_->deviceId(*mapped) : std::string{};
}

unsigned ChosenDeviceWaveIn::deviceCount()
{
    return inner_->deviceCount();
}

std::vector<InputDevice> ChosenDeviceWaveIn::devices()
{
    return inner_->devices();
}

PortError ChosenDeviceWaveIn::queryFormat(unsigned device, const PcmFormat& format)
{
    const auto mapped = map(device);
    return mapped ? inner_->queryFormat(*mapped, format) : PortError::noDevice;
}

PortError ChosenDeviceWaveIn::open(unsigned device, const PcmFormat& format, PortHandler handler,
                                   std::unique_ptr<WaveInPort>& port)
{
    const auto mapped = map(device);
    return mapped ? inner_->open(*mapped, format, std::move(handler), port) : PortError::noDevice;
}

} // namespace sg::audio
