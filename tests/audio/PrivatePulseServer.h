#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sg::audio::test {

using sg::test::ChildProcess;

// A PulseAudio server of the test's own, in its own folder, with the test
// setup's layout: null sink "nullsink" (default sink) and remap source "mic"
// of its monitor (default source). Stopped by its pid when destroyed, or
// killed on purpose by the test.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    [[nodiscard]] bool running() const { return ready_; }
    [[nodiscard]] const std::string& address() const { return address_; } // for PulseWaveIn / --server
    [[nodiscard]] pid_t pid() const { return server_ ? server_->pid() : 0; }

    // pactl against this server; exit status, stdout into `output`.
    int pactl(const std::vector<std::string>& args, std::string* output = nullptr) const;
    // Loads a module; its index, or nullopt.
    std::optional<unsigned> loadModule(const std::string& name, const std::string& arguments) const;
    // SIGKILL: the server dies as in a crash.
    void kill();

private:
    sg::test::TempDir folder_;
    std::string address_;
    std::optional<ChildProcess> server_; // after the folder: ends before its folder goes
    bool ready_ = false;
};

} // namespace sg::audio::test
