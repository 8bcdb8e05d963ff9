// The entry point of songguo-mic-ui.so (WindowModule.h): the window, built
// once the program has started the sound server's connection.
#include "WindowModule.h"
#include "app/RecorderWindow.h"
#include "app/WindowLanguage.h"
#include "cli/ExitCodes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int sgRunWindow(sg::entry::WindowRequest* request)
{
    // From here on, every wait on the server asks this module's copy, where
    // the window installs its waiter.
    const sg::audio::ServerWaitAnswers answers = sg::audio::serverWaitAnswers();
    request->answerServerWaitsWith(&answers);

    // QApplication keeps argc and argv for its lifetime: the program's name
    // and the toolkit's options, nothing of ours.
    std::vector<char*> toolkitArgv{const_cast<char*>(request->programName)};
    for (std::string& argument : request->toolkitArguments)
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
    // The window with all its controls, components and handlers; show()
    // fires the created event, which starts monitoring.
    sg::app::RecorderWindow window(*request->input, *request->sounds, request->deviceOverride);
    window.show();
    return app.exec();
}
