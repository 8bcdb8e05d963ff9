#include "ServerWait.h"

#include <algorithm>
#include <atomic>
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

using Clock = std::chrono::steady_clock;

// The end of every wait on the server once the program is stopping, as
// steady-clock ticks; the largest value while it is not.
std::atomic<Clock::rep> stoppingEnd{Clock::time_point::max().time_since_epoch().count()};

// Another copy's answers (ServerWaitAnswers), set once at a module's load.
std::atomic<const ServerWaiter* (*)()> sharedWaiter{nullptr};
std::atomic<Clock::time_point (*)(Clock::time_point)> sharedWaitEnd{nullptr};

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
    if (const auto shared = sharedWaiter.load())
        return shared();
    Registration& r = registration();
    std::lock_guard lock(r.mutex);
    // The waiter is replaced only by its own thread, so the pointer stays
    // valid for the wait that asked for it.
    return r.waiter && r.thread == std::this_thread::get_id() ? &r.waiter : nullptr;
}

void endServerWaitsSoon()
{
    // The first stop sets the end; later ones do not move it.
    Clock::rep unset = Clock::time_point::max().time_since_epoch().count();
    const Clock::rep end = (Clock::now() + kStoppingWaitBudget).time_since_epoch().count();
    (void)stoppingEnd.compare_exchange_strong(unset, end);
}

Clock::time_point serverWaitEnd(Clock::time_point deadline)
{
    if (const auto shared = sharedWaitEnd.load())
        return shared(deadline);
    return std::min(deadline, Clock::time_point(Clock::duration(stoppingEnd.load())));
}

ServerWaitAnswers serverWaitAnswers()
{
    return {&serverWaiterOfThisThread, &serverWaitEnd};
}

void answerServerWaitsWith(const ServerWaitAnswers& answers)
{
    sharedWaiter.store(answers.waiterOfThisThread);
    sharedWaitEnd.store(answers.waitEnd);
}

} // namespace sg::audio
