/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread and keeps the old mask. waitFor
 * takes one with sigtimedwait and remembers it, so later calls answer true at once. The destructor
 * drains pending ones before restoring the mask.
 */
#include "StopSignals.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

namespace sg::cli {

StopSignals::StopSignals()
{
    sigemptyset(&stopSet_);
    sigaddset(&stopSet_, SIGINT);
    sigaddset(&stopSet_, SIGTERM);
    sigaddset(&stopSet_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSet_, &previous_);
}

StopSignals::~StopSignals()
{
    const timespec now{0, 0};
    while (sigtimedwait(&stopSet_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::waitFor(std::chrono::milliseconds timeout)
{
    if (signal_)
        return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // Example: 1500 ms becomes 1 s and 500000000 ns.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout - seconds);
    const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>(nanos.count())};
    const int got = sigtimedwait(&stopSet_, nullptr, &wait);
    if (got > 0)
        signal_ = got;
    return signal_ != 0;
}

} // namespace sg::cli
