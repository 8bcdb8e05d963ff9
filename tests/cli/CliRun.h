#pragma once

// Runs the terminal-command driver as the tests do: always in a home of its
// own, so that a recording's spool and state never land in the real home.

#include "ChildProcess.h"
#include "TempDir.h"
#include "WavHeader.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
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
// a signal once the file held a given length of sound.
struct SignalledTake {
    bool started = false;      // the driver ran and said "Recording"
    double durableSeconds = 0; // the sound the file's header announced when the signal went
    double secondsRunning = 0; // wall time from the driver's start to its end: more sound it cannot hold
    ProcessResult result;      // when not started: its stderr so far
};

// Records into `path` in `home` until the header of the file, which the
// driver rewrites at every sync, announces at least `sound`; then sends
// `stopSignal` and waits for the driver to end. The wait is for sound, not
// wall time: a test runner starved of CPU slows the simulated input, never
// the length of sound a take is judged by.
inline SignalledTake recordUntilSignal(const std::string& path, const TestHome& home, std::chrono::milliseconds sound,
                                       int stopSignal)
{
    using Clock = std::chrono::steady_clock;
    SignalledTake take;
    const auto begun = Clock::now();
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
    const double wanted = std::chrono::duration<double>(sound).count();
    const auto limit = Clock::now() + std::chrono::seconds(30) + sound;
    while ((take.durableSeconds = sg::test::announcedSeconds(path)) < wanted && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    process->signal(stopSignal);
    take.result = process->wait();
    take.secondsRunning = std::chrono::duration<double>(Clock::now() - begun).count();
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

// The number after "KEY": in a one-line JSON answer; empty for null.
inline std::optional<double> jsonValue(const std::string& json, const std::string& key)
{
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos || json.compare(at + key.size() + 3, 4, "null") == 0)
        return std::nullopt;
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

} // namespace sg::cli::test
