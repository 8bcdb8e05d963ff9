// devices --levels: every input's level at once, from the server's peak
// streams (one per input, 25 values a second), never a full-rate capture.
#include "ChosenInput.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "JsonText.h"
#include "StopSignals.h"
#include "platform/audio/DeviceChoice.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/InputServerState.h"
#include "platform/audio/PulseWaveIn.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sg::cli {

namespace {

// Used when --seconds is not given.
constexpr double kLevelsDefaultSeconds = 3.0;
// How long settle may take; a failed settle or a missing state exits 69.
constexpr std::chrono::milliseconds kLevelsSettleWait{1000};
// How long past S seconds the command waits for a stream that has not
// delivered its first value yet.
constexpr std::chrono::seconds kFirstValueGrace{2};

std::string levelJson(double dbfs)
{
    // JSON has no value for -inf, so a non-finite level becomes null.
    if (!std::isfinite(dbfs))
        return "null"; // digital silence: no level to give
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", dbfs);
    return text;
}

std::string levelText(double dbfs)
{
    if (!std::isfinite(dbfs))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", dbfs);
    return text;
}

// One printed input: its device, whether the server marks it as a monitor source, and the level
// matched to it (default-constructed when none matched).
struct Row {
    audio::InputDevice device;
    bool monitor = false;
    audio::InputLevel level;
};

} // namespace

int runLevels(const CommandLine& line)
{
    StopSignals stop; // before any thread starts
    std::string error;
    auto system = makeInputSystem(line.input, audio::makePulseInput, error);
    if (!system) {
        printError(error);
        return kExitUsage;
    }
    nameStreams(*system, false);
    audio::InputLevels* levels = system->inputLevels();
    audio::ServerInputControl* control = system->serverInput();
    // Without either interface there are no per-input levels to read, so the command exits 64.
    if (!levels || !control) {
        printError("devices --levels needs the sound server (not a simulated input)");
        return kExitUsage;
    }
    if (!control->settle(kLevelsSettleWait) || !control->state()) {
        printError("the audio server is not reachable");
        return kExitUnavailable;
    }
    // The device list is fixed before watching starts; rows and their numbers follow it, and
    // levels of any other stream are ignored.
    const std::vector<audio::InputDevice> devices = audio::numberedDevices(*system);
    levels->watch();
    const double seconds = line.seconds.value_or(kLevelsDefaultSeconds);
    const auto wanted = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    // S seconds of values from every stream, not of wall time: a stream
    // the server is slow to start is waited for a little.
    const auto giveUp = std::chrono::steady_clock::now() + wanted + kFirstValueGrace;
    // Example: 3 s at 25 values a second wants 75 values from each stream; a very short time still
    // wants at least one.
    const auto wantedValues =
        static_cast<std::uint64_t>(std::max(1.0, std::floor(seconds * audio::kPeakValuesPerSecond)));
    // True once there are levels for at least as many streams as devices and each has the wanted
    // count; with no devices it is true at once.
    auto allHeard = [&] {
        const std::vector<audio::InputLevel> heard = levels->levels(std::chrono::milliseconds(0));
        if (heard.size() < devices.size())
            return false;
        for (const audio::InputLevel& level : heard)
            if (level.values < wantedValues)
                return false;
        return true;
    };
    // Polls every 20 ms until all are heard, the deadline passes or a stop signal comes; a stop
    // still prints what was heard.
    while (!allHeard() && std::chrono::steady_clock::now() < giveUp)
        if (stop.waitFor(std::chrono::milliseconds(20)))
            break;
    const std::vector<audio::InputLevel> heard = levels->levels(wanted);
    levels->unwatch();
    // State is read again after listening to mark monitor sources; if it is gone now, no row is
    // marked.
    const std::optional<audio::InputServerState> state = control->state();

    std::vector<Row> rows;
    for (const audio::InputDevice& device : devices) {
        Row row{device, false, {}};
        if (state)
            if (const audio::ServerSource* source = state->source(device.id))
                row.monitor = source->monitor;
        // A level belongs to a device when its name equals the device id.
        for (const audio::InputLevel& level : heard)
            if (level.name == device.id)
                row.level = level;
        rows.push_back(std::move(row));
    }
    if (line.json) {
        std::string json = "[";
        for (unsigned i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // The index is the position in the numbered list, the same number the text output
            // prints.
            json += (i ? "," : "");
            json += "{\"index\":" + std::to_string(i) + ",\"name\":" + jsonString(r.device.id) +
                    ",\"description\":" + jsonString(r.device.description) +
                    ",\"default\":" + (r.device.isDefault ? "true" : "false") +
                    ",\"monitor\":" + (r.monitor ? "true" : "false") + ",\"peak_dbfs\":" + levelJson(r.level.peakDbfs) +
                    ",\"rms_dbfs\":" + levelJson(r.level.rmsDbfs) +
                    ",\"hears_sound\":" + (audio::hearsSound(r.level) ? "true" : "false") + "}";
        }
        std::printf("%s]\n", json.c_str());
        // The JSON form exits 0 even with no device, printing [].
        return kExitOk;
    }
    if (rows.empty())
        std::puts("no input device");
    for (unsigned i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::printf("%u%s %s%s\n", i, r.device.isDefault ? " (default)" : "", r.device.description.c_str(),
                    r.monitor ? " (monitor of an output)" : "");
        // A count of zero separates a stream that never reported from one that reported digital
        // silence, which prints as -inf.
        if (r.level.values == 0)
            std::printf("    no level: the server sent none\n");
        else
            std::printf("    peak %s dBFS, rms %s dBFS: %s\n", levelText(r.level.peakDbfs).c_str(),
                        levelText(r.level.rmsDbfs).c_str(), audio::hearsSound(r.level) ? "hears sound" : "no sound");
    }
    return kExitOk;
}

} // namespace sg::cli
