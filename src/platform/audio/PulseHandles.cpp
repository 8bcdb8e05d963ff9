/*
 * LoopLock takes the threaded mainloop lock unless this thread already holds it implicitly, which
 * is when it runs on the loop thread outside a once-unlocked callback. UnlockedScope records, per
 * thread, which loop's once-unlocked callback is running.
 */
#include "PulseHandles.h"

namespace sg::audio::pulse {

namespace {
// The loop whose once-unlocked callback this thread is running, if any.
thread_local pa_threaded_mainloop* tlUnlockedLoop = nullptr;
} // namespace

void cancelAndRelease(OperationHandle& operation)
{
    // Only a running operation is cancelled; the reference is released either way.
    if (operation && pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation.get());
    operation.reset();
}

bool LoopLock::heldImplicitly(pa_threaded_mainloop* loop)
{
    return pa_threaded_mainloop_in_thread(loop) && !UnlockedScope::active(loop);
}

LoopLock::LoopLock(pa_threaded_mainloop* loop) : loop_(loop), taken_(!heldImplicitly(loop))
{
    if (taken_)
        pa_threaded_mainloop_lock(loop_);
}

LoopLock::~LoopLock()
{
    if (taken_)
        pa_threaded_mainloop_unlock(loop_);
}

// The previous loop is saved so that nested scopes restore it on exit.
UnlockedScope::UnlockedScope(pa_threaded_mainloop* loop) : previous_(tlUnlockedLoop)
{
    tlUnlockedLoop = loop;
}

UnlockedScope::~UnlockedScope()
{
    tlUnlockedLoop = previous_;
}

bool UnlockedScope::active(pa_threaded_mainloop* loop)
{
    return tlUnlockedLoop == loop;
}

} // namespace sg::audio::pulse
