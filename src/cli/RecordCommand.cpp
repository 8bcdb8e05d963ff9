#include "Commands.h"
#include "ExitCodes.h"
#include "StopSignals.h"
#include "platform/audio/DeviceChoice.h"
#include "record/WaveFileError.h"
#include "record/WaveRecord.h"
#include "record/WaveStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sg::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr audio::PcmFormat kDefaultFormat = audio::kTakeFormat;
constexpr std::chrono::milliseconds kPollPeriod{50};
constexpr std::chrono::seconds kStartGrace{5}; // beyond --seconds, for a stream to deliver

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string formatText(const audio::PcmFormat& f)
{
    return std::to_string(f.channels) + " ch, " + std::to_string(f.sampleRate) + " Hz, " +
           std::to_string(f.bitsPerSample) + " bit";
}

// Why `path` cannot become the take, before anything is recorded; "" when it
// can. Creating (and removing) a file beside it is the same step the save
// takes first, so a folder that refuses it is found now, not after the take.
std::string cannotCreate(const fs::path& path, bool force)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return path.string() + " is a folder";
    if (!force && (record::FileExists(path) || fs::is_symlink(path, ec)))
        return path.string() + " exists already; add --force to replace it";
    try {
        const record::TemporaryFile probe = record::createTemporaryBeside(path);
        ::close(probe.fd);
        fs::remove(probe.path, ec);
    } catch (const record::WaveFileError& e) {
        return "cannot create " + path.string() + ": " + e.cause();
    }
    return {};
}

// A name beside `path` that no file has: NAME-1.wav, NAME-2.wav, ...
fs::path freeNameBeside(const fs::path& path)
{
    for (int n = 1;; ++n) {
        fs::path candidate = path;
        candidate.replace_filename(path.stem().string() + "-" + std::to_string(n) + path.extension().string());
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !fs::is_symlink(candidate, ec))
            return candidate;
    }
}

} // namespace

int runRecord(const CommandLine& line)
{
    StopSignals stop; // before any thread starts
    const fs::path path = line.file;
    const audio::PcmFormat format = line.format.value_or(kDefaultFormat);
    if (const std::string why = cannotCreate(path, line.force); !why.empty()) {
        printError(why);
        return kExitCannotCreate;
    }

    std::string error;
    auto system = makeInputSystem(line.input, error);
    if (!system) {
        printError(error);
        return kExitUsage;
    }
    unsigned device = 0;
    if (line.input.device) {
        const auto resolved = resolveDevice(*system, *line.input.device, error);
        if (!resolved) {
            printError(error);
            return kExitUnavailable;
        }
        device = *resolved;
    }
    const auto devices = numberedDevices(*system);
    if (device >= devices.size()) {
        printError("no input device");
        return kExitUnavailable;
    }

    record::WaveRecord recorder(*system);
    (void)recorder.SetRecordFormat(format.channels, format.sampleRate, format.bitsPerSample); // checked when parsed
    if (!recorder.StartRecording()) {
        printError("cannot record from " + devices[device].description + ": " + recorder.LastError());
        return kExitUnavailable;
    }
    std::fprintf(stderr, "Recording to %s (%s) from %s; %s\n", path.c_str(), formatText(format).c_str(),
                 devices[device].description.c_str(),
                 line.seconds ? ("for " + secondsText(*line.seconds) + " or until Ctrl+C").c_str()
                              : "press Ctrl+C to stop");

    // --seconds counts sound, not wall time: an audio server that is slow to
    // start a stream would otherwise cut the take short. A device that
    // delivers nothing is given up on after a grace period.
    const std::uint64_t wantedFrames =
        line.seconds ? static_cast<std::uint64_t>(*line.seconds * format.sampleRate + 0.5) : 0;
    const auto start = Clock::now();
    const auto giveUp = line.seconds ? start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(*line.seconds) + kStartGrace)
                                     : Clock::time_point::max();
    audio::PortError health = audio::PortError::ok;
    bool starved = false;
    while (true) {
        std::chrono::milliseconds wait = kPollPeriod;
        if (line.seconds) {
            const std::uint64_t frames = recorder.TakeFrames();
            if (frames >= wantedFrames)
                break;
            if (Clock::now() >= giveUp) {
                starved = true;
                break;
            }
            const auto missing = std::chrono::milliseconds((wantedFrames - frames) * 1000 / format.sampleRate);
            wait = std::clamp(missing, std::chrono::milliseconds(1), kPollPeriod);
        }
        if (stop.waitFor(wait))
            break;
        if (health = recorder.Health(); health != audio::PortError::ok)
            break;
    }
    const bool complete = recorder.StopRecording();
    const std::string stopProblem = complete ? std::string() : recorder.LastError();

    fs::path saved = path;
    bool movedAside = false;
    try {
        if (!recorder.SaveRecording(saved, line.force) && !line.force && record::FileExists(saved)) {
            // Someone created the file while we recorded: keep the take anyway.
            saved = freeNameBeside(path);
            movedAside = true;
            if (!recorder.SaveRecording(saved, false)) {
                printError("cannot save " + saved.string() + ": " + recorder.LastError());
                return kExitCannotCreate;
            }
        } else if (!record::FileExists(saved)) {
            printError("cannot save " + saved.string() + ": " + recorder.LastError());
            return kExitCannotCreate;
        }
    } catch (const record::WaveFileError& e) {
        printError("cannot write " + e.path().string() + ": " + e.cause());
        return kExitCannotCreate;
    }

    const double seconds = static_cast<double>(recorder.TakeFrames()) / format.sampleRate;
    std::error_code ec;
    const fs::path shown = fs::absolute(saved, ec);
    std::printf("Saved %s (%.2f s, %s)\n", (ec ? saved : shown).c_str(), seconds, formatText(format).c_str());
    if (const auto dropped = recorder.DroppedFrames(); dropped > 0)
        std::fprintf(stderr, "songguo-mic: warning: %.3f s of sound could not be kept (input overflow)\n",
                     static_cast<double>(dropped) / format.sampleRate);
    if (!stopProblem.empty() && health == audio::PortError::ok)
        std::fprintf(stderr, "songguo-mic: warning: %s\n", stopProblem.c_str());
    if (health != audio::PortError::ok) {
        printError(std::string(describe(health)) + " after " + secondsText(seconds) + "; what was captured is saved");
        return kExitUnavailable;
    }
    if (starved) {
        printError("the input delivered only " + secondsText(seconds) + " of sound; what was captured is saved");
        return kExitUnavailable;
    }
    if (movedAside) {
        printError(path.string() + " appeared while recording; the take was saved as " + saved.string());
        return kExitCannotCreate;
    }
    return kExitOk;
}

} // namespace sg::cli
