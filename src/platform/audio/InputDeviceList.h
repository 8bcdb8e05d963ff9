#pragma once

#include "WaveInPort.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace sg::audio {

// The inputs in device-number order (as `devices` prints them), listed on a
// thread of its own, so that a window never waits on the server longer than
// it chooses to. The system must outlive the list and be safe to list from
// another thread while it opens streams.
class InputDeviceList {
public:
    explicit InputDeviceList(WaveInSystem& system);
    ~InputDeviceList(); // joins the lister, which may finish a listing first
    InputDeviceList(const InputDeviceList&) = delete;
    InputDeviceList& operator=(const InputDeviceList&) = delete;

    // Asks for a fresh listing; returns at once.
    void refresh();
    // Waits at most `timeout` for the listing the last refresh asked for,
    // then gives the latest list there is (empty before the first).
    [[nodiscard]] std::vector<InputDevice> latest(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

private:
    void run(std::stop_token stop);

    WaveInSystem& system_;
    std::mutex mutex_; // guards the three fields below
    std::condition_variable_any changed_;
    std::vector<InputDevice> devices_;
    std::uint64_t asked_ = 0;  // refreshes asked for
    std::uint64_t listed_ = 0; // the last refresh a finished listing answers
    std::jthread lister_;      // last: stopped before the fields it uses
};

} // namespace sg::audio
