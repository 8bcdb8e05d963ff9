/*
 * Opens the input system that the options ask for, names its streams, and finds the description of
 * the chosen device, turning each failure into an InputProblem and one line of error. chooseInput
 * runs these steps in a fixed order: make the system, name its streams as non-takes, then describe
 * the device. chooseInputOrSay wraps it for commands that stop when there is no input: it prints
 * the error and picks the exit code. describeChosenInput lists the devices again on every call.
 */
#include "ChosenInput.h"

#include "Commands.h"
#include "ExitCodes.h"
#include "platform/audio/DeviceChoice.h"
#include "platform/audio/PulseWaveIn.h"

#include <utility>
#include <vector>

namespace sg::cli {

std::optional<std::string> describeChosenInput(audio::WaveInSystem& system, const audio::InputOptions& options,
                                               std::string& error)
{
    // One listing answers both: which device --device names, and its description.
    const std::vector<audio::InputDevice> devices = audio::numberedDevices(system);
    // Without --device the index stays 0, the first entry of the numbered list.
    unsigned index = 0;
    if (options.device) {
        const auto resolved = audio::resolveDevice(devices, *options.device, error);
        if (!resolved)
            return std::nullopt;
        index = *resolved;
    }
    // This also covers an empty device list: with no inputs, even index 0 is past the end, so the
    // answer is "no input device" and not an out-of-range read.
    if (index >= devices.size()) {
        error = "no input device";
        return std::nullopt;
    }
    return devices[index].description;
}

void nameStreams(audio::WaveInSystem& system, bool capturesAreTakes)
{
    audio::StreamNames names;
    names.capture = "monitoring";
    names.take = "take";
    names.peakOf = "peak of %1";
    names.hearYourself = "hear yourself";
    names.playback = "playback";
    // Only a caller that passes true makes every capture a take, whatever its format. Otherwise
    // isTake stays as StreamNames holds it.
    if (capturesAreTakes)
        names.isTake = [](const audio::PcmFormat&) { return true; };
    system.setStreamNames(names);
}

std::optional<ChosenInput> chooseInput(const audio::InputOptions& options, InputProblem& problem, std::string& error)
{
    ChosenInput chosen;
    chosen.system = audio::makeInputSystem(options, audio::makePulseInput, error);
    if (!chosen.system) {
        problem = InputProblem::badOptions;
        return std::nullopt;
    }
    // chooseInput serves commands whose captures are not takes, hence false.
    nameStreams(*chosen.system, false);
    std::optional<std::string> description = describeChosenInput(*chosen.system, options, error);
    if (!description) {
        problem = InputProblem::noDevice;
        return std::nullopt;
    }
    chosen.description = std::move(*description);
    return chosen;
}

std::optional<ChosenInput> chooseInputOrSay(const audio::InputOptions& options, int& exitCode)
{
    std::string error;
    InputProblem problem{};
    std::optional<ChosenInput> input = chooseInput(options, problem, error);
    if (!input) {
        printError(error);
        // badOptions means the system itself could not be made from the options, a usage error. A
        // device that cannot be found gives kExitUnavailable.
        exitCode = problem == InputProblem::badOptions ? kExitUsage : kExitUnavailable;
    }
    return input;
}

} // namespace sg::cli
