/*
 * Runs the live check of an input, or hands a WAV file to runCheckFile. It picks the input and
 * listens to device 0 for a number of seconds while showing a meter. It then diagnoses the causes
 * of what it heard and, with --fix, applies their mends and listens once more to report the input
 * as it is now. Listener owns the capture buffers and meters; they are fed on the port's audio
 * thread and read under a mutex by the command thread. listen drives one listening from opening
 * the port to closing it.
 */
#include "CheckCauses.h"
#include "CheckReport.h"
#include "ChosenInput.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "FailureText.h"
#include "JsonText.h"
#include "ListenLoop.h"
#include "StopSignals.h"
#include "monitor/LevelMeter.h"
#include "monitor/SoundFigures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sg::cli {

using monitor::LevelFigures;
using monitor::LevelMeter;
using monitor::Verdict;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferCount = 4;
constexpr std::size_t kBufferSamples = 2048; // 4096 bytes: ~23 ms of 44.1 kHz stereo
constexpr double kDefaultSeconds = 3.0;
constexpr int kBarWidth = 30;
constexpr std::chrono::milliseconds kCheckPollPeriod{50};

// Listens on one port: every returned buffer is measured and queued again
// until `stop`. The handler runs on the port's audio thread.
class Listener {
public:
    explicit Listener(const audio::PcmFormat& format)
        : meter_(format.channels, format.sampleRate),
          sound_(format.channels, format.sampleRate, monitor::SoundMeter::kLiveSpanSeconds)
    {
        for (int i = 0; i < kBufferCount; ++i) {
            storage_[i].assign(kBufferSamples, 0);
            // Each buffer points into its own storage vector, and user keeps that vector so the
            // handler can read the samples back as int16.
            buffers_[i].data = reinterpret_cast<std::byte*>(storage_[i].data());
            buffers_[i].length = static_cast<std::uint32_t>(kBufferSamples * sizeof(std::int16_t));
            buffers_[i].user = &storage_[i];
        }
    }

    audio::PortHandler handler()
    {
        return [this](audio::WaveInPort& port, audio::PortMessage message, audio::WaveBuffer* buffer) {
            // Other port messages, and data without a buffer, carry nothing to measure.
            if (message != audio::PortMessage::data || !buffer)
                return;
            const auto& samples = *static_cast<std::vector<std::int16_t>*>(buffer->user);
            {
                std::lock_guard lock(mutex_);
                // Only the bytes the port recorded count: a buffer returned with 1000 bytes adds
                // 500 samples, not 2048.
                const std::span heard(samples.data(), buffer->bytesRecorded / sizeof(std::int16_t));
                meter_.add(heard);
                sound_.add(heard);
            }
            // Once end has begun, returned buffers are not queued again, so reset can hand all of
            // them back.
            if (!stopping_)
                (void)port.queue(*buffer);
        };
    }

    audio::PortError begin(audio::WaveInPort& port)
    {
        for (audio::WaveBuffer& buffer : buffers_) {
            // All four buffers are prepared and queued before start, so the port has room from the
            // first moment; the first failure is returned, and the caller still calls end.
            if (const auto e = port.prepare(buffer); e != audio::PortError::ok)
                return e;
            if (const auto e = port.queue(buffer); e != audio::PortError::ok)
                return e;
        }
        return port.start();
    }

    // Returns every buffer; the port delivers them before reset returns.
    void end(audio::WaveInPort& port)
    {
        // Set before reset, so buffers the port returns during reset are measured but not
        // requeued.
        stopping_ = true;
        (void)port.reset();
        for (audio::WaveBuffer& buffer : buffers_)
            (void)port.unprepare(buffer);
        (void)port.close();
    }

    LevelFigures total()
    {
        std::lock_guard lock(mutex_);
        return meter_.total();
    }

    std::uint64_t frames()
    {
        std::lock_guard lock(mutex_);
        return meter_.frames();
    }

    LevelFigures takeRecent()
    {
        std::lock_guard lock(mutex_);
        return meter_.takeRecent();
    }

    monitor::SoundFigures sound()
    {
        std::lock_guard lock(mutex_);
        return sound_.figures();
    }

private:
    std::array<std::vector<std::int16_t>, kBufferCount> storage_; // owner thread before start, port after
    std::array<audio::WaveBuffer, kBufferCount> buffers_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_; // guards meter_ and sound_ (audio thread adds, command thread reads)
    LevelMeter meter_;
    monitor::SoundMeter sound_;
};

std::string meterLine(const LevelFigures& recent, std::uint64_t totalClips)
{
    // Maps -60..0 dBFS onto the bar: a peak of -12 dBFS gives 0.8 * 30 + 0.5 = 24.5, so 24 of 30
    // marks; anything at or below -60 shows none.
    const double fill = (recent.peakDbfs + 60.0) / 60.0;
    const int filled = std::clamp(static_cast<int>(fill * kBarWidth + 0.5), 0, kBarWidth);
    char line[160];
    std::snprintf(line, sizeof line, "[%s%s] peak %6s dBFS  rms %6s dBFS  clips %llu",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(kBarWidth - filled), '-').c_str(),
                  dbfsText(recent.peakDbfs, 1).c_str(), dbfsText(recent.rmsDbfs, 1).c_str(),
                  static_cast<unsigned long long>(totalClips));
    return line;
}

int reportNoDevice(const CommandLine& line, const std::string& why, std::optional<std::string> device)
{
    // Static, so the pointer stored in the report stays valid; under --fix this empty list gives
    // an empty "fixed" array.
    static const std::vector<MendResult> kNoMends;
    CheckReport report;
    report.error = why;
    report.device = std::move(device);
    report.mends = line.fix ? &kNoMends : nullptr; // the same keys as any answer to --fix
    if (line.json)
        std::printf("%s\n", checkJson(report).c_str());
    else
        printCheckText(report);
    printError(why);
    return kExitNoDevice;
}

// One listening on device 0: the figures, and the causes found while the
// check's own stream still runs (its mute is one of them); with `fix`, their
// mends are applied then too.
struct Listening {
    std::optional<std::string> error; // no device: why
    LevelFigures total;
    monitor::SoundFigures sound;
    std::vector<monitor::Cause> causes;
    std::vector<MendResult> mends;
};

Listening listen(audio::WaveInSystem& system, const audio::PcmFormat& format, const CommandLine& line,
                 StopSignals& stop, bool fix)
{
    Listening result;
    Listener listener(format);
    std::unique_ptr<audio::WaveInPort> port;
    if (const auto e = system.open(0, format, listener.handler(), port); e != audio::PortError::ok) {
        result.error = portErrorText(e);
        return result;
    }
    if (const auto e = listener.begin(*port); e != audio::PortError::ok) {
        // end runs even when begin failed, to undo what was prepared and close the port.
        listener.end(*port);
        result.error = portErrorText(e);
        return result;
    }

    // The bar is redrawn in place every 100 ms only on a terminal; piped text output gets one line
    // per second, and JSON gets no meter at all.
    const bool live = !line.json && isatty(STDOUT_FILENO);
    const double seconds = line.seconds.value_or(kDefaultSeconds);
    const auto period = std::chrono::milliseconds(live ? 100 : 1000);
    auto nextReport = Clock::now() + period;
    auto report = [&]() -> std::optional<std::chrono::milliseconds> {
        const auto now = Clock::now();
        if (now >= nextReport) {
            nextReport += period;
            if (!line.json) {
                const LevelFigures recent = listener.takeRecent();
                const std::string text = meterLine(recent, listener.total().clipRuns);
                if (live)
                    std::printf("\r%s\x1b[K", text.c_str());
                else
                    std::printf("%s\n", text.c_str() + kBarWidth + 3); // the figures without the bar
                std::fflush(stdout);
            }
        }
        // Returns the time to the next report, held between 1 ms and the 50 ms poll period.
        return std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(nextReport - now),
                          std::chrono::milliseconds(1), kCheckPollPeriod);
    };
    const ListenResult how =
        listenFor(framesOf(seconds, format.sampleRate), format.sampleRate,
                  {[&] { return listener.frames(); }, [&] { return port->health(); }}, stop, report);
    const audio::PortError health = how.health;
    result.total = listener.total();
    result.sound = listener.sound();
    // Causes are sought only after a healthy listening that heard something, and before end, while
    // the check's own stream still exists.
    if (health == audio::PortError::ok && result.total.frames > 0) {
        // Example: 132300 frames at 44100 Hz give 3000 ms, the span over which the other inputs'
        // levels are read.
        const auto heard = std::chrono::milliseconds(result.total.frames * 1000 / format.sampleRate);
        result.causes = findCauses(system, result.total, heard, result.sound);
        if (fix)
            result.mends = applyMends(system, result.causes);
    }
    listener.end(*port);
    if (live)
        std::printf("\n");
    if (health != audio::PortError::ok)
        result.error = portErrorText(health);
    else if (listener.frames() == 0 && !stop.requested())
        result.error = "the input delivered no sound data";
    return result;
}

} // namespace

int runCheck(const CommandLine& line)
{
    if (!line.file.empty())
        return runCheckFile(line);
    StopSignals stop; // before any thread starts
    std::string error;
    InputProblem problem{};
    const std::optional<ChosenInput> input = chooseInput(line.input, problem, error);
    if (!input) {
        if (problem == InputProblem::noDevice)
            return reportNoDevice(line, error, std::nullopt);
        printError(error);
        return kExitUsage;
    }
    audio::WaveInSystem* const system = input->system.get();
    std::string deviceName = input->description;

    audio::PcmFormat format = audio::kTakeFormat;
    // When the device's format cannot be queried, the take format is kept but with one channel.
    if (system->queryFormat(0, format) != audio::PortError::ok)
        format.channels = 1;
    (void)system->serverInput(); // follows the server's state from now on
    // Lives across both listenings, so the other inputs are watched throughout.
    const WatchedInputs others(*system);
    const Listening first = listen(*system, format, line, stop, line.fix);
    if (first.error)
        return reportNoDevice(line, *first.error, deviceName);
    // After a mend, what the input gives now: the server may have moved it.
    const bool again = line.fix && !first.mends.empty() && !stop.requested();
    std::optional<Listening> second;
    if (again) {
        // The server may have moved the chosen input, so its description is read again; if that
        // fails, the old name stays.
        if (auto moved = describeChosenInput(*system, line.input, error))
            deviceName = std::move(*moved);
        // The second listening applies no mends, so fixes run at most once.
        second = listen(*system, format, line, stop, false);
        if (second->error)
            return reportNoDevice(line, *second->error, deviceName);
    }
    const Listening& last = second ? *second : first;

    CheckReport report;
    report.verdict = judge(last.total);
    report.device = deviceName;
    report.format = format;
    report.total = last.total;
    report.sound = last.sound;
    report.causes = last.causes;
    // first outlives the report, so the pointer to its mends stays valid while the report is
    // printed.
    report.mends = line.fix ? &first.mends : nullptr;
    if (line.json) {
        std::printf("%s\n", checkJson(report).c_str());
    } else {
        if (line.fix)
            printMends(first.mends);
        printCheckText(report);
    }
    return checkExitCode(report);
}

} // namespace sg::cli
