// The window's program: songguo-mic becomes it (exec) when its command line
// names no terminal command. It reads the same command line again and opens
// the window; the toolkit gets only its own options. Any other line (a
// terminal command, --help, a mistake) is handed to the terminal commands'
// program, which words it.
#include "WindowProgram.h"
#include "app/RecorderWindow.h"
#include "app/WindowLanguage.h"
#include "app/WindowStart.h"
#include "cli/Arguments.h"
#include "cli/ExitCodes.h"
#include "cli/LastResort.h"
#include "platform/audio/EarlyStreams.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseModule.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

bool displayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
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
    sg::app::prepareWindowStart();
    // --device goes to the window, which lets the user pick another input.
    sg::audio::InputOptions inputOptions = request.input;
    const std::optional<std::string> deviceOverride = std::exchange(inputOptions.device, std::nullopt);
    std::string error;
    const std::unique_ptr<sg::audio::WaveInSystem> input =
        sg::audio::makeInputSystem(inputOptions, sg::audio::makeLoadedPulseInput, error);
    if (!input) {
        std::fprintf(stderr, "songguo-mic: %s\n", error.c_str());
        return sg::cli::kExitUsage;
    }
    // The sound server's connection and monitoring's streams begin while the
    // toolkit starts.
    sg::audio::EarlyStreams early(*input);
    const std::jthread connecting = sg::app::beginServerConnection(early);
    // QApplication keeps argc and argv for its lifetime: the program's name
    // and the toolkit's options, nothing of ours.
    std::vector<char*> toolkitArgv{const_cast<char*>(programName)};
    for (std::string& argument : request.toolkitArguments)
        toolkitArgv.push_back(argument.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgv.size()) - 1;
    QApplication app(toolkitArgc, toolkitArgv.data());
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") != 0) {
        std::fputs("songguo-mic: the display could not be reached; see 'songguo-mic --help'\n", stderr);
        return sg::cli::kExitNoDisplay;
    }

    // The user's language, before the first text of the window is made.
    (void)sg::app::installWindowLanguage(app);
    const std::unique_ptr<sg::audio::SoundPlayer> sounds = sg::audio::makeLoadedPulseSoundPlayer();
    // The window with all its controls, components and handlers; show()
    // fires the created event, which starts monitoring.
    sg::app::RecorderWindow window(early, *sounds, deviceOverride);
    window.show();
    return app.exec();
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
