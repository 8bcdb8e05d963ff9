#pragma once

#include "WaveInPort.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// A system whose device 0 is the input the user picked, changeable while the
// program runs: every open of device 0 looks the choice up again, so the next
// stream (and only the next one) follows a new choice. Other numbers pass
// through.
class SelectableInput final : public WaveInSystem {
public:
    // `inner` must outlive this system.
    explicit SelectableInput(WaveInSystem& inner);
    explicit SelectableInput(std::unique_ptr<WaveInSystem> owned);

    // Device 0 becomes the input whose id is `id` while the system lists it,
    // and the default input while it does not (WhenAbsent::openDefault);
    // nullopt: the default input.
    void selectId(std::optional<std::string> id);
    // What device 0 does while the chosen input is not listed.
    enum class WhenAbsent {
        openNothing, // a terminal command must not measure another input
        openDefault, // a window listens to the default input meanwhile
    };
    // Device 0 becomes what `choice` names as --device reads it (a number, an
    // id or a description); while it names no input, `whenAbsent` rules.
    void selectNamed(std::string choice, WhenAbsent whenAbsent = WhenAbsent::openNothing);

    // The id given to selectId; nullopt for the default input or a named choice.
    [[nodiscard]] std::optional<std::string> selectedId() const;
    // True while device 0 follows the server's default input: nothing was
    // picked by id or named.
    [[nodiscard]] bool followsDefault() const;
    // The place in `numbered` (a list in device-number order) of the input
    // that device 0 stands for now; nullopt when it stands for none.
    [[nodiscard]] std::optional<unsigned> inUse(const std::vector<InputDevice>& numbered) const;

    unsigned deviceCount() override;
    std::vector<InputDevice> devices() override;
    PortError queryFormat(unsigned device, const PcmFormat& format) override;
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override;
    std::string deviceId(unsigned device) override;
    DeviceEvents* deviceEvents() override { return inner_.deviceEvents(); }
    ServerInputControl* serverInput() override { return inner_.serverInput(); }
    InputLevels* inputLevels() override { return inner_.inputLevels(); }
    void setStreamNames(const StreamNames& names) override { inner_.setStreamNames(names); }
    SelfListening* selfListening() override { return inner_.selfListening(); }

private:
    std::optional<unsigned> map(unsigned device);

    std::unique_ptr<WaveInSystem> owned_; // null when the caller owns inner_
    WaveInSystem& inner_;
    mutable std::mutex mutex_; // guards the three fields below
    std::optional<std::string> choice_;
    bool named_ = false; // choice_ is a --device text, not an id
    WhenAbsent whenAbsent_ = WhenAbsent::openDefault;
};

} // namespace sg::audio
