/*
 * Lists devices on the lister thread so callers never wait on the server. refresh raises asked_.
 * run wakes while listed_ is behind asked_, lists without holding the lock, then stores the
 * result. latest waits at most its timeout for listed_ to catch up.
 */
#include "InputDeviceList.h"

#include "DeviceChoice.h"

namespace sg::audio {

InputDeviceList::InputDeviceList(WaveInSystem& system)
    : system_(system), lister_([this](std::stop_token stop) { run(stop); })
{
}

InputDeviceList::~InputDeviceList()
{
    lister_.request_stop();
    lister_.join();
}

void InputDeviceList::refresh()
{
    {
        std::lock_guard lock(mutex_);
        ++asked_;
    }
    changed_.notify_all();
}

std::vector<InputDevice> InputDeviceList::latest(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return listed_ >= asked_; });
    return devices_;
}

void InputDeviceList::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The wait returns false once a stop is requested, which ends the thread.
        if (!changed_.wait(lock, stop, [this] { return listed_ < asked_; }))
            return;
        // asked_ is taken before unlocking, so a refresh that arrives during the listing leaves
        // listed_ behind and forces another round.
        const std::uint64_t answering = asked_;
        lock.unlock();
        std::vector<InputDevice> devices = numberedDevices(system_); // may wait on the server
        lock.lock();
        devices_ = std::move(devices);
        listed_ = answering;
        changed_.notify_all();
    }
}

} // namespace sg::audio
