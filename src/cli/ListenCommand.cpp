// listen: the input played to the default output with low latency, until a
// stop signal or --seconds; never into a loop that feeds the input itself.
#include "ChosenInput.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "FailureText.h"
#include "StopSignals.h"
#include "platform/audio/InputServerState.h"
#include "platform/audio/ListenRoute.h"
#include "platform/audio/SelfListening.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace sg::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound for settle before the route check; its result is ignored, and start reports an
// unreachable server itself.
constexpr std::chrono::milliseconds kListenSettleWait{1000};
// The server's timing of both streams is known after a few updates.
constexpr std::chrono::milliseconds kLatencyAfter{500};
constexpr std::chrono::milliseconds kListenPollPeriod{50};

// The error line printed for a failed start; started, and any unlisted value, give empty text.
const char* startProblem(audio::ListenStart start)
{
    switch (start) {
    case audio::ListenStart::started: return "";
    case audio::ListenStart::feedbackLoop:
        return "the input hears the default output: playing it there would make a feedback loop into its own "
               "input";
    case audio::ListenStart::noInput: return "no input device";
    case audio::ListenStart::serverGone: return "the audio server is not reachable";
    case audio::ListenStart::failed: return "the audio server refused the streams";
    }
    return "";
}

} // namespace

int runListen(const CommandLine& line)
{
    StopSignals stop; // before any thread starts
    int exitCode = 0;
    const std::optional<ChosenInput> input = chooseInputOrSay(line.input, exitCode);
    if (!input)
        return exitCode;
    audio::WaveInSystem& system = *input->system;
    audio::SelfListening* listening = system.selfListening();
    audio::ServerInputControl* control = system.serverInput();
    if (!listening || !control) {
        printError("listen needs the sound server (not a simulated input)");
        return kExitUsage;
    }
    // Device 0 of the chosen system is the input played; its id names the server source both for
    // the route check and for start.
    const std::string source = system.deviceId(0);
    (void)control->settle(kListenSettleWait);
    // Without server state the loudspeaker warning is skipped and listening still starts.
    if (const std::optional<audio::InputServerState> state = control->state()) {
        const audio::ListenRoute route = audio::listenRoute(*state, source);
        // A route marked as feedback gets no warning here; start's result decides that case.
        if (route.known && !route.feedback && route.speaker)
            std::printf("warning: \"%s\" is a loudspeaker: use headphones, or the microphone hears itself\n",
                        route.output.c_str());
    }
    const audio::ListenStart started = listening->start(source);
    if (started != audio::ListenStart::started) {
        printError(startProblem(started));
        // No input or no server exits as when the input could not be chosen.
        const bool unavailable = started == audio::ListenStart::noInput || started == audio::ListenStart::serverGone;
        return unavailable ? kExitUnavailable : kExitRefused;
    }
    std::printf("listening to %s; Ctrl+C stops\n", input->description.c_str());
    std::fflush(stdout);

    const auto begun = Clock::now();
    // Without --seconds there is no deadline, and only a stop signal or a failing stream ends the
    // loop.
    const std::optional<Clock::time_point> until =
        line.seconds
            ? std::optional(begun +
                            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*line.seconds)))
            : std::nullopt;
    bool latencyTold = false;
    audio::PortError health = audio::PortError::ok;
    // Each pass waits up to 50 ms for a stop signal, then checks the streams' health; a failing
    // value is kept to choose the message and exit code after stop.
    while (!until || Clock::now() < *until) {
        if (stop.waitFor(kListenPollPeriod))
            break;
        if (health = listening->health(); health != audio::PortError::ok)
            break;
        // Latency is printed once, no earlier than 500 ms in and only when the server already
        // reports it; no answer yet is retried on the next pass.
        if (!latencyTold && Clock::now() - begun >= kLatencyAfter) {
            if (const std::optional<double> ms = listening->latencyMs()) {
                std::printf("latency: %.1f ms from input to output\n", *ms);
                std::fflush(stdout);
                latencyTold = true;
            }
        }
    }
    // A run that ended before latency was printed still prints it once at the end, if it is known.
    if (!latencyTold)
        if (const std::optional<double> ms = listening->latencyMs())
            std::printf("latency: %.1f ms from input to output\n", *ms);
    // stop runs on every way out of the loop, before any error is printed.
    listening->stop();
    // A lost stream exits 69 even though listening had started; a stop signal or the deadline
    // exits 0.
    if (health != audio::PortError::ok) {
        printError(std::string("listening ended: ") + portErrorText(health));
        return kExitUnavailable;
    }
    return kExitOk;
}

} // namespace sg::cli
