// The window's program: songguo-mic becomes it (exec) when its command line
// names no terminal command. It reads the same command line again, starts
// the sound server's connection and the level monitor's stream, then loads
// the window's module (Qt and the window) and opens the window; the toolkit
// gets only its own options. It links no Qt, so the stream runs while the
// toolkit loads. Any other line (a terminal command, --help, a mistake) is
// handed to the terminal commands' program, which words it.
#include "WindowModule.h"
#include "WindowProgram.h"
#include "WindowStart.h"
#include "cli/Arguments.h"
#include "cli/ExitCodes.h"
#include "cli/LastResort.h"
#include "platform/audio/EarlyStreams.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseModule.h"
#include "platform/paths/ProgramModule.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

bool displayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void answerServerWaitsWith(const sg::audio::ServerWaitAnswers* module)
{
    sg::audio::answerServerWaitsWith(*module);
}

// Opens the window that `request` asks for and runs it until it closes.
int runWindow(const char* programName, sg::cli::CommandLine request)
{
    if (!displayReachable()) {
        std::fputs("songguo-mic: no display found (DISPLAY and WAYLAND_DISPLAY are empty); "
                   "see 'songguo-mic --help' for the terminal commands\n",
                   stderr);
        return sg::cli::kExitNoDisplay;
    }
    sg::entry::prepareWindowStart();
    // --device goes to the window, which lets the user pick another input.
    sg::audio::InputOptions inputOptions = request.input;
    sg::entry::WindowRequest window;
    window.deviceOverride = std::exchange(inputOptions.device, std::nullopt);
    std::string error;
    const std::unique_ptr<sg::audio::WaveInSystem> input =
        sg::audio::makeInputSystem(inputOptions, sg::audio::makeLoadedPulseInput, error);
    if (!input) {
        std::fprintf(stderr, "songguo-mic: %s\n", error.c_str());
        return sg::cli::kExitUsage;
    }
    // The sound server's connection and monitoring's streams begin before
    // the toolkit loads.
    sg::audio::EarlyStreams early(*input);
    const std::jthread connecting = sg::entry::beginServerConnection(early);
    const std::unique_ptr<sg::audio::SoundPlayer> sounds = sg::audio::makeLoadedPulseSoundPlayer();

    const auto run = reinterpret_cast<sg::entry::RunWindowFunction>(
        sg::paths::symbolOfModule(sg::entry::kWindowModuleName, sg::entry::kRunWindowSymbol, error));
    if (!run) {
        std::fprintf(stderr, "songguo-mic: the window cannot be loaded: %s\n", error.c_str());
        return sg::cli::kExitInternal;
    }
    window.programName = programName;
    window.toolkitArguments = std::move(request.toolkitArguments);
    window.input = &early;
    window.sounds = sounds.get();
    window.answerServerWaitsWith = &answerServerWaitsWith;
    return run(&window);
}

} // namespace

int main(int argc, char* argv[])
{
    return sg::cli::runWithLastResort([&] {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        std::string error;
        std::optional<sg::cli::CommandLine> line = sg::cli::parseCommandLine(args, error);
        // A bad --input is a usage error before the window exists, worded
        // there with every other.
        if (!line || line->kind != sg::cli::CommandKind::window || !sg::cli::windowInputValid(*line, error))
            return sg::entry::becomeCommands(argv);
        return runWindow(argc > 0 ? argv[0] : "songguo-mic", std::move(*line));
    });
}
