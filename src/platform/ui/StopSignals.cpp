/*
 * Builds the set of stop signals and blocks them in the calling thread through pthread_sigmask,
 * ignoring its result.
 */
#include "platform/ui/StopSignals.h"

#include <pthread.h>

namespace sg::ui {

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

void holdStopSignals()
{
    const sigset_t set = stopSignalSet();
    (void)pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace sg::ui
