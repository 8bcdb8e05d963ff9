#include "ChosenInput.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "FailureText.h"
#include "StopSignals.h"
#include "TakeOutput.h"
#include "record/WaveFileError.h"
#include "record/WaveRecord.h"
#include "record/WaveStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace sg::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr audio::PcmFormat kDefaultFormat = audio::kTakeFormat;
// A stop signal ends the wait at once; a lost input, a write error and the
// spool's first durable frames are seen within this period. Each wake-up of
// an otherwise idle recorder costs CPU: four a second suffice.
constexpr std::chrono::milliseconds kRecordPollPeriod{250};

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
    InputProblem problem{};
    const std::optional<ChosenInput> input = chooseInput(line.input, problem, error);
    if (!input) {
        printError(error);
        return problem == InputProblem::badOptions ? kExitUsage : kExitUnavailable;
    }

    recoverLeftSpools(path);

    // --seconds counts sound, not wall time: an audio server that is slow to
    // start a stream would otherwise cut the take short. A device that
    // delivers nothing is given up on after a grace period.
    const std::uint64_t wantedFrames =
        line.seconds ? static_cast<std::uint64_t>(*line.seconds * format.sampleRate + 0.5) : 0;

    // FILE itself is the spool: a valid WAV at every moment, its header
    // rewritten at every sync. A FILE that exists (--force) is replaced only
    // once the first frames are durable: until then the take spools to a
    // hidden file beside it.
    std::error_code ec;
    const bool replacing = fs::exists(path, ec) || fs::is_symlink(path, ec);
    record::WaveRecord recorder(*input->system);
    (void)recorder.SetRecordFormat(format.channels, format.sampleRate, format.bitsPerSample); // checked when parsed
    recorder.SetSpool(replacing ? spoolBeside(path) : path, wantedFrames);
    if (!recorder.StartRecording()) {
        if (const auto spool = recorder.Spool()) {
            std::error_code ec;
            fs::remove(spool->Path(), ec); // an error before the first frame leaves no file
        }
        printError("cannot record from " + input->description + ": " + failureText(recorder.Failure()));
        return kExitUnavailable;
    }
    const std::shared_ptr<record::TakeSpool> spool = recorder.Spool();
    std::fprintf(stderr, "Recording to %s (%s) from %s; %s\n", path.c_str(), formatText(format).c_str(),
                 input->description.c_str(),
                 line.seconds ? ("for " + secondsText(*line.seconds) + " or until Ctrl+C").c_str()
                              : "press Ctrl+C to stop");

    const auto start = Clock::now();
    const auto giveUp = line.seconds ? start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(*line.seconds) + kStreamStartGrace)
                                     : Clock::time_point::max();
    audio::PortError health = audio::PortError::ok;
    bool starved = false;
    bool placed = false;
    bool movedAside = false;
    bool writeErrorTold = false;
    std::string placeError;
    while (true) {
        if (!placed && spool->HasDurableFrames()) {
            if (!placeSpool(*spool, path, line.force, movedAside, placeError))
                break;
            placed = true;
        }
        if (spool->HasWriteError() && !writeErrorTold) {
            printError("cannot write " + spool->Path().string() + ": " + spool->WriteError() +
                       "; recording goes on in memory");
            writeErrorTold = true;
        }
        std::chrono::milliseconds wait = kRecordPollPeriod;
        if (line.seconds) {
            const std::uint64_t frames = recorder.TakeFrames();
            if (frames >= wantedFrames)
                break;
            if (Clock::now() >= giveUp) {
                starved = true;
                break;
            }
            const auto missing = std::chrono::milliseconds((wantedFrames - frames) * 1000 / format.sampleRate);
            wait = std::clamp(missing, std::chrono::milliseconds(1), kRecordPollPeriod);
        }
        if (stop.waitFor(wait))
            break;
        if (health = recorder.Health(); health != audio::PortError::ok)
            break;
    }
    // Frames the input offered after the stop request are no part of the take.
    const std::uint64_t dropped = recorder.DroppedFrames();
    const bool complete = recorder.StopRecording();
    const std::string stopProblem = complete ? std::string() : failureText(recorder.Failure());
    const bool written = spool->Finish();
    if (!placed && placeError.empty())
        placed = placeSpool(*spool, path, line.force, movedAside, placeError);
    if (!placed) {
        printError("cannot save " + path.string() + ": " + placeError + "; the take stays in " +
                   spool->Path().string());
        return kExitCannotCreate;
    }

    const double seconds = static_cast<double>(recorder.TakeFrames()) / format.sampleRate;
    if (!written) {
        std::string error;
        const fs::path fallback = saveToFallback(*spool, error);
        if (fallback.empty()) {
            printError(error + "; " + spool->Path().string() + " holds the part written before the error");
            return kExitCannotCreate;
        }
        printError("the whole take (" + secondsText(seconds) + ") was saved to " + fallback.string() + "; " +
                   spool->Path().string() + " holds the part written before the error");
        return kExitCannotCreate;
    }

    const fs::path saved = spool->Path();
    const fs::path shown = fs::absolute(saved, ec);
    std::printf("Saved %s (%.2f s, %s)\n", (ec ? saved : shown).c_str(), seconds, formatText(format).c_str());
    if (dropped > 0)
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
