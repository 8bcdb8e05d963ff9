#pragma once

#include <chrono>
#include <csignal>

namespace sg::cli {

// Turns SIGINT (Ctrl+C), SIGTERM and SIGHUP (a closed terminal) into a stop
// request that the command polls. The three are blocked in the creating
// thread (and so in every thread started after it) and taken synchronously
// with sigtimedwait: no handler runs, so nothing async-signal-unsafe can
// happen. Create it before any thread.
class StopSignals {
public:
    StopSignals();
    ~StopSignals(); // drops stop requests still pending, then restores the mask
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits up to `timeout` for one of the three; true once one has come.
    bool waitFor(std::chrono::milliseconds timeout);
    [[nodiscard]] bool requested() const { return signal_ != 0; }

private:
    sigset_t stopSet_;
    sigset_t previous_;
    int signal_ = 0;
};

} // namespace sg::cli
