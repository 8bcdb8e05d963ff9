#pragma once

// The test sound server (started by scripts/test-servers.sh: PulseAudio or
// PipeWire's pulse server) driven through pactl alone: inputs plugged and
// unplugged, the default input changed, the server frozen.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sg::test {

// True when scripts/test-servers.sh runs the test servers.
[[nodiscard]] bool testServerRunning();

// Runs pactl with `args`; its standard output, or nullopt when it failed.
std::optional<std::string> pactl(const std::vector<std::string>& args);

// The default source's name, empty when pactl cannot tell.
[[nodiscard]] std::string defaultSource();

// The names of the sources the streams of process `pid` record from.
[[nodiscard]] std::vector<std::string> sourcesRecordedBy(pid_t pid);

// Polls `done` every 10 ms until it holds or `timeout` passed; answers it.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// An input of the test's own: a null sink and a remap source `name` of its
// monitor. Unplugged and plugged again on request; gone, and the default
// input back to what it was, when destroyed.
class SpareInput {
public:
    explicit SpareInput(std::string name);
    ~SpareInput();
    SpareInput(const SpareInput&) = delete;
    SpareInput& operator=(const SpareInput&) = delete;

    [[nodiscard]] bool plugged() const { return sourceModule_.has_value(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& sinkName() const { return sinkName_; }
    [[nodiscard]] std::string sinkMonitor() const { return sinkName_ + ".monitor"; }
    bool unplug();
    bool plug();

private:
    std::string name_;
    std::string sinkName_;
    std::string previousDefault_;
    std::optional<std::string> sinkModule_;
    std::optional<std::string> sourceModule_;
};

// The pid of the pulse protocol server of the test servers, or 0.
[[nodiscard]] pid_t pulseServerPid();

// Stops a sound server (SIGSTOP) for as long as it lives; continues it
// (SIGCONT) when destroyed, whatever happened meanwhile. Tests freeze a
// server of their own (PrivatePulseServer::pid()): PipeWire's pulse server
// also runs the test input's remap source, and after a freeze its captures
// may stay dead for every test that follows.
class FrozenServer {
public:
    explicit FrozenServer(pid_t pid);
    ~FrozenServer();
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;
    [[nodiscard]] bool frozen() const { return pid_ != 0; }

private:
    pid_t pid_ = 0;
};

} // namespace sg::test
