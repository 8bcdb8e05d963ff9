#pragma once

#include "CliRun.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::cli::test {

// A tone made by sox (`synth`: its synth arguments after the length) played
// into `sink` (empty: the default sink) for `seconds`. Stereo at the sink's
// rate, so the server neither remixes nor resamples it.
class SinkTone {
public:
    SinkTone(int seconds, const std::vector<std::string>& synth, const std::string& sink = {})
    {
        const std::string file = folder_.file("tone.wav");
        std::vector<std::string> argv{"sox",   "-q", "-n", "-c", "2",     "-r",
                                      "44100", "-b", "16", file, "synth", std::to_string(seconds)};
        argv.insert(argv.end(), synth.begin(), synth.end());
        if (sg::test::runProgram(argv).exitCode == 0)
            player_ = sink.empty() ? ChildProcess::start({"paplay", file})
                                   : ChildProcess::start({"paplay", "-d", sink, file});
    }
    [[nodiscard]] bool started() const { return player_.has_value(); }

private:
    TempDir folder_;
    std::optional<ChildProcess> player_; // after the folder: ends before its file goes
};

} // namespace sg::cli::test
