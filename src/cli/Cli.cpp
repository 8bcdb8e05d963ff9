/*
 * Turns the command line into one action. It handles --help, --version and the window itself and
 * hands each terminal command to its runner. Every error is printed as one line on stderr with the
 * program's prefix.
 */
#include "Cli.h"

#include "Arguments.h"
#include "CommandTable.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "LastResort.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sg::cli {

void printError(const std::string& text)
{
    // The text goes through printable() first, so that it is written as the one printable line
    // that Commands.h promises.
    std::fprintf(stderr, "songguo-mic: %s\n", printable(text).c_str());
}

std::optional<int> dispatch(int argc, char** argv, WindowRequest& window)
{
    // argv[0] is the program name and is skipped. When argc is 0 nothing is skipped and args is
    // empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    const auto line = parseCommandLine(args, error);
    if (!line) {
        printError(error + " (see 'songguo-mic --help')");
        return kExitUsage;
    }
    switch (line->kind) {
    case CommandKind::help: std::fputs(usageText().c_str(), stdout); return kExitOk;
    case CommandKind::version: std::puts("songguo-mic " SONGGUO_VERSION); return kExitOk;
    case CommandKind::window:
        // A bad --input is a usage error here, before the window exists.
        if (!windowInputValid(*line, error)) {
            printError(error);
            return kExitUsage;
        }
        // Returning nullopt tells the caller to open the window with what is stored here.
        window.input = line->input;
        window.toolkitArguments = line->toolkitArguments;
        return std::nullopt;
    // devices has two runners: --levels listens to the inputs, and without it the devices are only
    // listed.
    case CommandKind::devices: return line->levels ? runLevels(*line) : runDevices(*line);
    case CommandKind::listen: return runListen(*line);
    case CommandKind::check: return runCheck(*line);
    case CommandKind::record: return runRecord(*line);
    }
    // Reached only for a kind that none of the cases above names.
    return kExitInternal;
}

} // namespace sg::cli
