/*
 * Runs the devices command, which lists every input with its number, default mark, description, id
 * and accepted formats. It finds the formats by asking the device about every combination of
 * channels, rate and bits, and prints a compact grid when the answers allow one. An empty device
 * list triggers one more query to tell a reachable server without inputs from one that cannot be
 * reached.
 */
#include "Commands.h"
#include "ExitCodes.h"
#include "platform/audio/DeviceChoice.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseWaveIn.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sg::cli {

namespace {

template <typename Values> std::string join(const Values& values)
{
    std::string text;
    // The values are printed as a comma-separated list with no spaces, in the order given.
    for (const int v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// The formats `device` accepts, asked one by one: "channels 1,2; rates ...;
// bits ..." when they form a full grid, else each accepted C,R,B.
std::string acceptedFormats(audio::WaveInSystem& system, unsigned device)
{
    std::vector<audio::PcmFormat> accepted;
    std::vector<int> channels, rates, bits;
    // note keeps each value once, in the order it was first accepted.
    auto note = [](std::vector<int>& seen, int v) {
        if (std::find(seen.begin(), seen.end(), v) == seen.end())
            seen.push_back(v);
    };
    // Each combination is queried on its own, so the number of queries is the product of the three
    // table sizes.
    for (const int c : audio::kPortChannels)
        for (const int r : audio::kPortRates)
            for (const int b : audio::kPortBits) {
                const audio::PcmFormat format{c, r, b};
                if (system.queryFormat(device, format) != audio::PortError::ok)
                    continue;
                accepted.push_back(format);
                note(channels, c);
                note(rates, r);
                note(bits, b);
            }
    if (accepted.empty())
        return "none";
    // The accepted formats are distinct triples, so if their count equals the product of the
    // distinct values seen, every combination was accepted. For example, 2 channels × 3 rates × 1
    // bits and 6 accepted formats form a grid; with 5 accepted, each one is listed as C,R,B.
    if (accepted.size() == channels.size() * rates.size() * bits.size())
        return "channels " + join(channels) + "; rates " + join(rates) + "; bits " + join(bits);
    std::string text;
    for (const audio::PcmFormat& f : accepted)
        text += (text.empty() ? "" : " ") + std::to_string(f.channels) + "," + std::to_string(f.sampleRate) + "," +
                std::to_string(f.bitsPerSample);
    return text;
}

} // namespace

int runDevices(const CommandLine& line)
{
    std::string error;
    auto system = makeInputSystem(line.input, audio::makePulseInput, error);
    if (!system) {
        printError(error);
        // The system could not be made from the options (a --input it cannot meet), which is a
        // usage error.
        return kExitUsage;
    }
    const std::vector<audio::InputDevice> devices = numberedDevices(*system);
    if (devices.empty()) {
        // An empty list also comes from a server that cannot be reached: ask it.
        if (system->queryFormat(0, audio::kTakeFormat) == audio::PortError::serverGone) {
            printError("the audio server is not reachable");
            return kExitUnavailable;
        }
        std::puts("no input device");
        return kExitOk;
    }
    for (unsigned i = 0; i < devices.size(); ++i) {
        const audio::InputDevice& d = devices[i];
        // Device numbers are the positions in the numbered list, the same numbers that --device N
        // accepts.
        std::printf("%u%s %s\n", i, d.isDefault ? " (default)" : "", d.description.c_str());
        std::printf("    name: %s\n", d.id.c_str());
        std::printf("    formats: %s\n", acceptedFormats(*system, i).c_str());
    }
    return kExitOk;
}

} // namespace sg::cli
