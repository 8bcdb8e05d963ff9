#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sg::audio {

// A thread that runs posted tasks one at a time, in the order posted: the
// simulated backend's stand-in for the audio server's thread, on which every
// completion is delivered.
class AudioThread {
public:
    AudioThread();
    ~AudioThread(); // runs what is still queued, then joins
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void post(std::function<void()> task);
    // Runs `task` on this thread and returns when it has run; runs it inline
    // when called from this thread (a handler calling back into its port).
    void runAndWait(const std::function<void()>& task);
    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop();

    std::mutex mutex_; // guards tasks_ and stopping_
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_; // last: starts after the fields it uses exist
};

} // namespace sg::audio
