#pragma once

// Runs the terminal-command driver as the tests do: always in a home of its
// own, so that a recording's spool and state never land in the real home.

#include "ChildProcess.h"
#include "TempDir.h"

#include <chrono>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sg::cli::test {

using sg::test::ChildProcess;
using sg::test::ProcessResult;
using sg::test::ScopedEnv;
using sg::test::TempDir;
using sg::test::TestHome;

inline std::vector<std::string> cliCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{SONGGUO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Starts the driver with `args` in `home`; nullopt when it cannot start.
inline std::optional<ChildProcess> startCli(const std::vector<std::string>& args, const TestHome& home)
{
    return ChildProcess::start(cliCommand(args), home.environment());
}

// Runs the driver with `args` in `home` and waits for it.
inline ProcessResult runCli(const std::vector<std::string>& args, const TestHome& home)
{
    return sg::test::runProgram(cliCommand(args), home.environment());
}

// The same in a fresh home.
inline ProcessResult runCli(const std::vector<std::string>& args)
{
    const TestHome home;
    return runCli(args, home);
}

// A take recorded by the driver from a simulated sine into `path`, ended by
// a signal a while after the driver said "Recording".
struct SignalledTake {
    bool started = false;       // the driver ran and said "Recording"
    double secondsRecorded = 0; // from "Recording" until the signal went
    ProcessResult result;       // when not started: its stderr so far
};

// Records into `path` in `home` for `length` after "Recording", then sends
// `stopSignal` and waits for the driver to end.
inline SignalledTake recordUntilSignal(const std::string& path, const TestHome& home, std::chrono::milliseconds length,
                                       int stopSignal)
{
    SignalledTake take;
    auto process = startCli({"record", path, "--input", "sine:440"}, home);
    if (!process) {
        take.result.err = "the driver could not be started";
        return take;
    }
    if (!process->waitForErr("Recording")) {
        take.result.err = process->err();
        return take;
    }
    take.started = true;
    const auto recording = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(length); // the length of the take
    process->signal(stopSignal);
    take.secondsRecorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - recording).count();
    take.result = process->wait();
    return take;
}

// Writes `bytes` into the file at `path`, replacing what it held.
inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

[[nodiscard]] inline std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace sg::cli::test
