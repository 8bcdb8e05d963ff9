#pragma once

// A program a test starts and ends: its output is kept in files (no pipe to
// drain), SIGINT and SIGTERM reach it whatever the test runner's mask, and
// it is ended by its pid (SIGTERM, then SIGKILL) when the test is done.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sg::test {

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    int termSignal = 0;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Starts `argv` (argv[0] looked up on PATH) with `env` ("NAME=value")
    // added to this process's environment. nullopt when it cannot be started.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env = {});
    // The same with its standard output into a pipe that outputPipe() reads
    // (for a test that follows the output as it comes); closed on destruction.
    static std::optional<ChildProcess> startPiped(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& env = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] int outputPipe() const { return pipe_; }
    void signal(int number) const;
    // SIGTERM, waited for; SIGKILL when it is still there after 5 s.
    void end();
    // Exit status once it ended (128 + signal when a signal ended it);
    // nullopt when still running after `timeout`.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    // Waits until it ends, killing it after `limit`; what it wrote.
    ProcessResult wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits until its stderr so far holds `text`; false after `limit`.
    bool waitForErr(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    [[nodiscard]] std::string out() const;
    [[nodiscard]] std::string err() const;

private:
    ChildProcess(pid_t pid, std::string outPath, std::string errPath, int pipe = -1);
    void release();
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string outPath_;
    std::string errPath_;
    int pipe_ = -1; // read end of the standard output, when piped
};

// Runs `argv` to its end with `env` added; what it wrote, exit code -1 when
// it could not run. Killed after `limit`.
ProcessResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace sg::test
