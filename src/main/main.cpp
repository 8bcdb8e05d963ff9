// The program entry: a terminal command runs through cli, anything else opens
// the window through app. Both front ends take their input from the same
// input choice of the audio platform.
#include "app/RecorderWindow.h"
#include "app/WindowStart.h"
#include "cli/Cli.h"
#include "cli/LastResort.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseSoundPlayer.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

bool displayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int run(int argc, char* argv[])
{
    // Terminal commands (devices, check, record), --help and --version run
    // without a window; what is left are the window's own options.
    sg::audio::InputOptions inputOptions;
    if (const std::optional<int> code = sg::cli::dispatch(argc, argv, inputOptions))
        return *code;
    if (!displayReachable()) {
        std::fputs("songguo-mic: no display found (DISPLAY and WAYLAND_DISPLAY are empty); "
                   "see 'songguo-mic --help' for the terminal commands\n",
                   stderr);
        return 2;
    }
    sg::app::prepareWindowStart();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") != 0) {
        std::fputs("songguo-mic: the display could not be reached; see 'songguo-mic --help'\n", stderr);
        return 2;
    }

    // --device goes to the window, which lets the user pick another input.
    const std::optional<std::string> deviceOverride = std::exchange(inputOptions.device, std::nullopt);
    std::string error;
    const std::unique_ptr<sg::audio::WaveInSystem> input = sg::audio::makeInputSystem(inputOptions, error);
    if (!input) {
        std::fprintf(stderr, "songguo-mic: %s\n", error.c_str());
        return 64;
    }
    sg::audio::PulseSoundPlayer sounds;
    // The window with all its controls, components and handlers; show()
    // fires the created event, which starts monitoring.
    sg::app::RecorderWindow window(*input, sounds, deviceOverride);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    return sg::cli::runWithLastResort([&] { return run(argc, argv); });
}
