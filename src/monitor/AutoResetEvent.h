#pragma once

#include <condition_variable>
#include <mutex>

namespace sg::monitor {

// An event that wakes one waiter and then falls back to unsignalled on its
// own. Signals given while nobody waits are not counted: one waiter wakes
// once however many signals came before it looked.
class AutoResetEvent {
public:
    void set()
    {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        wake_.notify_one();
    }

    // Blocks until the event is signalled, then clears it.
    void wait()
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_; // guards signalled_
    std::condition_variable wake_;
    bool signalled_ = false;
};

} // namespace sg::monitor
