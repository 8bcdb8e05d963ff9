#include "ServerWait.h"

#include <mutex>

namespace sg::audio {

namespace {

struct Registration {
    std::mutex mutex; // guards the fields below
    std::thread::id thread;
    ServerWaiter waiter;
};

Registration& registration()
{
    static Registration instance;
    return instance;
}

} // namespace

void setServerWaiter(std::thread::id thread, ServerWaiter waiter)
{
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    r.thread = waiter ? thread : std::thread::id{};
    r.waiter = std::move(waiter);
}

const ServerWaiter* serverWaiterOfThisThread()
{
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    // The waiter is replaced only by its own thread, so the pointer stays
    // valid for the wait that asked for it.
    return r.waiter && r.thread == std::this_thread::get_id() ? &r.waiter : nullptr;
}

} // namespace sg::audio
