/*
 * Runs record: an unusable output path is refused before any device opens, then the input is
 * chosen, takes earlier runs left are recovered, and a TerminalTake is started, driven by
 * listenFor with the take's poll as its step, and reported; the report's exit code is returned.
 */
#include "ChosenInput.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "ListenLoop.h"
#include "StopSignals.h"
#include "TakeOutput.h"
#include "TerminalTake.h"

#include <optional>
#include <string>

namespace sg::cli {

int runRecord(const CommandLine& line)
{
    StopSignals stop; // before any thread starts
    if (const std::string why = cannotCreate(line.file, line.force); !why.empty()) {
        printError(why);
        return kExitCannotCreate;
    }

    int exitCode = 0;
    const std::optional<ChosenInput> input = chooseInputOrSay(line.input, exitCode);
    if (!input)
        return exitCode;
    nameStreams(*input->system, true);

    recoverLeftSpools(line.file);

    TerminalTake take(line, *input);
    if (!take.start())
        return take.report();
    take.announce();
    take.finish(listenFor(take.wantedFrames(), take.sampleRate(), take.input(), stop, [&] { return take.poll(); }));
    return take.report();
}

} // namespace sg::cli
