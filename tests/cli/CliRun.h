#pragma once

// Runs the terminal-command driver as the tests do: always in a home of its
// own, so that a recording's spool and state never land in the real home.

#include "ChildProcess.h"
#include "TempDir.h"

#include <cstddef>
#include <optional>
#include <string>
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

[[nodiscard]] inline std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace sg::cli::test
