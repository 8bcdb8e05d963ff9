#include "ChosenInput.h"

#include "platform/audio/DeviceChoice.h"

#include <vector>

namespace sg::cli {

std::optional<ChosenInput> chooseInput(const audio::InputOptions& options, InputProblem& problem, std::string& error)
{
    ChosenInput chosen;
    chosen.system = audio::makeInputSystem(options, error);
    if (!chosen.system) {
        problem = InputProblem::badOptions;
        return std::nullopt;
    }
    // One listing answers both: which device --device names, and its description.
    const std::vector<audio::InputDevice> devices = audio::numberedDevices(*chosen.system);
    unsigned index = 0;
    if (options.device) {
        const auto resolved = audio::resolveDevice(devices, *options.device, error);
        if (!resolved) {
            problem = InputProblem::noDevice;
            return std::nullopt;
        }
        index = *resolved;
    }
    if (index >= devices.size()) {
        problem = InputProblem::noDevice;
        error = "no input device";
        return std::nullopt;
    }
    chosen.description = devices[index].description;
    return chosen;
}

} // namespace sg::cli
