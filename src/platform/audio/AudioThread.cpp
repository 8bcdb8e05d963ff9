/*
 * Runs posted tasks one at a time, in order, on its own thread: post queues a task and wakes the
 * loop, runAndWait blocks until its task ran, and the destructor stops and joins.
 */
#include "AudioThread.h"

namespace sg::audio {

AudioThread::AudioThread() : thread_([this] { loop(); })
{
}

AudioThread::~AudioThread()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the loop's wait predicate cannot miss it.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void AudioThread::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void AudioThread::runAndWait(const std::function<void()>& task)
{
    // Waiting from the audio thread itself would deadlock, so the task runs inline.
    if (isCurrent()) {
        task();
        return;
    }
    // Notified under the lock, so this frame cannot end while the audio
    // thread still touches it.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void AudioThread::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Reached only once stopping with the queue empty, so tasks posted before destruction
            // still run.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace sg::audio
