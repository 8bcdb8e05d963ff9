/*
 * Starts the window program: it answers --help and --version itself, refuses to start without a
 * display, lets Qt try xcb, then Wayland, then offscreen, and treats an unasked-for fall to
 * offscreen as an unreachable display. Only then are the sound objects and the window made and the
 * event loop run.
 */
#include "app/RecorderWindow.h"
#include "platform/audio/PulseSoundPlayer.h"
#include "platform/audio/PulseWaveIn.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

const char* const kUsage =
    "Usage: songguo-mic [--help] [--version]\n"
    "Microphone tester and sound recorder. Without arguments it opens the window.\n";

bool displayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char* argv[])
{
    // Any position on the line counts; the other arguments go on to QApplication.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("songguo-mic 0.1.0");
            return 0;
        }
    }
    if (!displayReachable()) {
        std::fputs("songguo-mic: no display found (DISPLAY and WAYLAND_DISPLAY are empty); "
                   "see 'songguo-mic --help' for the terminal commands\n",
                   stderr);
        return 2;
    }
    // Set only when the user chose no platform, so an explicit choice is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen", 1);
    QApplication app(argc, argv);
    // Offscreen here means xcb and Wayland both failed, unless the user asked for it by name;
    // getenv cannot be null, as the variable was set above or already set.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") != 0) {
        std::fputs("songguo-mic: the display could not be reached; see 'songguo-mic --help'\n", stderr);
        return 2;
    }

    sg::audio::PulseWaveIn input;
    sg::audio::PulseSoundPlayer sounds;
    // The window with all its controls, components and handlers; show()
    // fires the created event, which starts monitoring.
    sg::app::RecorderWindow window(input, sounds);
    window.show();
    return app.exec();
}
