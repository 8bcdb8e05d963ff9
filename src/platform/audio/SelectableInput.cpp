/*
 * Wraps a WaveInSystem so that device 0 opens a chosen input instead of the wrapped system's first
 * device. The choice is either an id matched exactly or a name resolved through resolveDevice,
 * together with what to do when it is missing. It is stored under mutex_ and copied out before any
 * device list is read. map translates only device 0 for queryFormat and open; other numbers pass
 * through unchanged.
 */
#include "SelectableInput.h"

#include "DeviceChoice.h"

namespace sg::audio {

SelectableInput::SelectableInput(WaveInSystem& inner) : inner_(inner)
{
}

SelectableInput::SelectableInput(std::unique_ptr<WaveInSystem> owned) : owned_(std::move(owned)), inner_(*owned_)
{
}

void SelectableInput::selectId(std::optional<std::string> id)
{
    std::lock_guard lock(mutex_);
    choice_ = std::move(id);
    // A choice by id always falls back to the default when that id is absent.
    named_ = false;
    whenAbsent_ = WhenAbsent::openDefault;
}

void SelectableInput::selectNamed(std::string choice, WhenAbsent whenAbsent)
{
    std::lock_guard lock(mutex_);
    choice_ = std::move(choice);
    named_ = true;
    whenAbsent_ = whenAbsent;
}

std::optional<std::string> SelectableInput::selectedId() const
{
    std::lock_guard lock(mutex_);
    // A named choice reports no id, the same answer as following the default.
    return named_ ? std::nullopt : choice_;
}

bool SelectableInput::followsDefault() const
{
    std::lock_guard lock(mutex_);
    return !choice_;
}

std::optional<unsigned> SelectableInput::inUse(const std::vector<InputDevice>& numbered) const
{
    std::optional<std::string> choice;
    bool named = false;
    WhenAbsent whenAbsent = WhenAbsent::openDefault;
    {
        std::lock_guard lock(mutex_);
        choice = choice_;
        named = named_;
        whenAbsent = whenAbsent_;
    }
    // With an empty list nothing is in use, whatever the choice.
    if (numbered.empty())
        return std::nullopt;
    if (!choice)
        return 0u;
    std::optional<unsigned> found;
    if (named) {
        std::string ignored;
        found = resolveDevice(numbered, *choice, ignored);
    } else {
        for (unsigned i = 0; i < numbered.size() && !found; ++i)
            if (numbered[i].id == *choice)
                found = i;
    }
    // Example: a named choice that matches nothing with openNothing gives nullopt, so open answers
    // noDevice; with openDefault it gives 0.
    if (found || whenAbsent == WhenAbsent::openNothing)
        return found;
    return 0u; // an absent input: the default stands in
}

std::optional<unsigned> SelectableInput::map(unsigned device)
{
    if (device != 0)
        return device;
    {
        std::lock_guard lock(mutex_);
        if (!choice_)
            return 0u;
    }
    const std::vector<InputDevice> numbered = numberedDevices(inner_);
    // No list (no input, or no server): the wrapped system says which.
    return numbered.empty() ? std::optional(0u) : inUse(numbered);
}

unsigned SelectableInput::deviceCount()
{
    return inner_.deviceCount();
}

std::vector<InputDevice> SelectableInput::devices()
{
    return inner_.devices();
}

PortError SelectableInput::queryFormat(unsigned device, const PcmFormat& format)
{
    const auto mapped = map(device);
    return mapped ? inner_.queryFormat(*mapped, format) : PortError::noDevice;
}

PortError SelectableInput::open(unsigned device, const PcmFormat& format, PortHandler handler,
                                std::unique_ptr<WaveInPort>& port)
{
    const auto mapped = map(device);
    return mapped ? inner_.open(*mapped, format, std::move(handler), port) : PortError::noDevice;
}

} // namespace sg::audio

namespace sg::audio {

std::string SelectableInput::deviceId(unsigned device)
{
    const std::vector<InputDevice> numbered = numberedDevices(inner_);
    // Device 0 reports the id of the input the choice resolves to; an unresolved choice or an
    // out-of-range number gives an empty string.
    const auto mapped = device == 0 ? inUse(numbered) : std::optional(device);
    return mapped && *mapped < numbered.size() ? numbered[*mapped].id : std::string{};
}

} // namespace sg::audio
