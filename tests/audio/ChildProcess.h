#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sg::audio::test {

// A program the test started, stopped by its pid when the test is done with
// it (SIGTERM, then waited for).
class ChildProcess {
public:
    // Starts `argv` with `env` added to this process's environment; its
    // output goes to /dev/null. nullopt when it cannot be started.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Exit status once it ended; nullopt when still running after `timeout`.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    void stop();
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Runs `argv` to its end; its exit status (-1 when it could not run) and,
// when asked, what it wrote to stdout.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

} // namespace sg::audio::test
