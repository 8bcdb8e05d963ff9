#pragma once

#include "PulseHandles.h"
#include "ServerWait.h"
#include "WaveInPort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

class PulsePort;
class PulseInputWatch;
class PulseInputState;
class PulsePeakStreams;
class InputLevels;
class ServerInputControl;
class DeviceEvents;

// The connection behind PulseWaveIn: one threaded mainloop and one context,
// the registry of open ports, and the queue that delivers port messages to
// the handlers in order on the loop thread.
//
// Locks: the mainloop lock guards the context, `ports_` and every port's
// stream state; `mutex_` guards the delivery queue and is what waiting
// threads sleep on. Handlers run with `mutex_` free; they run with the
// mainloop lock held when a stream callback caused them (data, loss) and
// without it when another thread's stop/reset/close did.
class PulseCore {
public:
    // `server` as PULSE_SERVER would name it, empty for libpulse's default;
    // `applicationName` is what the server shows for the connection.
    explicit PulseCore(std::string server, std::string applicationName = "songguo-mic");
    ~PulseCore();
    PulseCore(const PulseCore&) = delete;
    PulseCore& operator=(const PulseCore&) = delete;

    [[nodiscard]] pa_threaded_mainloop* loop() const { return loop_.get(); }
    [[nodiscard]] bool inLoopThread() const;

    // Connects when not connected; false when the server cannot be reached
    // within kConnectTimeout of the attempt's start. Every call waits for
    // the same attempt's deadline, so an attempt that has had its time (a
    // server that takes the connection and never answers) is not waited on
    // again: the next call answers false at once, and true once the server
    // answers after all. Call without the mainloop lock.
    bool connect();
    // Starts connecting afresh when there is no good context; does not wait.
    // False when the attempt could not even begin. Mainloop lock held.
    bool startConnecting();

    // From now on follows the server's input events and reconnects by itself
    // after losing the server; listInputs then answers from what it heard.
    // Call without the mainloop lock.
    DeviceEvents& watch();
    // The server's state of its inputs, followed from the first call on
    // (which also starts the watch). Call without the mainloop lock.
    ServerInputControl& inputState();
    // Every input's level, from peak streams that open while it is watched
    // (also starts following the input state). Call without the mainloop lock.
    InputLevels& inputLevels();
    // Mainloop lock held. Null before the first connect.
    [[nodiscard]] pa_context* context() const { return context_.get(); }
    [[nodiscard]] bool contextReady() const { return contextState_.load() == PA_CONTEXT_READY; }

    // The inputs in device-index order: the default source, the other
    // capture sources, then the monitors of outputs. nullopt when the server
    // cannot be reached. Call without the mainloop lock.
    std::optional<std::vector<InputDevice>> listInputs();

    // Waits until `done()` or the timeout, or sooner once the program is
    // stopping (endServerWaitsSoon); callbacks wake the sleepers with
    // notifyWaiters(). A thread with a ServerWaiter waits through it, so a
    // window's thread keeps handling its events. Answers `done()`. Call
    // without the mainloop lock.
    template <typename Pred> bool waitFor(Pred done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const auto finished = [&] {
            std::lock_guard lock(mutex_);
            return done();
        };
        if (const ServerWaiter* waiter = serverWaiterOfThisThread()) {
            (void)(*waiter)([&] { return finished() || std::chrono::steady_clock::now() >= serverWaitEnd(deadline); },
                            timeout);
            return finished();
        }
        std::unique_lock lock(mutex_);
        while (!done()) {
            const auto end = serverWaitEnd(deadline);
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return false;
            // Woken now and then as well: a stop may bring the end forward.
            changed_.wait_until(lock, std::min(end, now + kServerWaitLook));
        }
        return true;
    }
    void notifyWaiters();

    // --- ports (mainloop lock held) ---
    void attach(PulsePort* port);
    void detach(PulsePort* port);

    // Keeps a stream that must not be freed inside its own callback until
    // the loop thread is back outside it. Mainloop lock held, loop thread.
    void retire(pulse::StreamHandle stream);

    // --- delivery ---
    // Appends a message for `port`'s handler and returns its ticket.
    // Mainloop lock held. From another thread it schedules the delivery on
    // the loop thread; on the loop thread the caller delivers (deliverPending
    // at the end of a stream callback, awaitDelivered in a port command).
    std::uint64_t post(PulsePort* port, PortMessage message, WaveBuffer* buffer);
    // Returns once every message up to `ticket` has been handled. Call
    // without the mainloop lock taken by this thread.
    void awaitDelivered(std::uint64_t ticket);
    // Runs the queued handlers, in order. Loop thread only.
    void deliverPending();

    // What the streams of this connection are called (StreamNames.h). Any thread.
    void setStreamNames(StreamNames names);
    [[nodiscard]] StreamNames streamNames() const;

    // The installed desktop entry (songguo-mic.desktop) and its icon.
    static constexpr const char* kApplicationId = "songguo-mic";
    static constexpr std::chrono::milliseconds kConnectTimeout{1500};
    static constexpr std::chrono::milliseconds kQueryTimeout{1500};

private:
    template <typename Pred> bool sleepFor(Pred done, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }

    struct Delivery {
        std::uint64_t ticket;
        PulsePort* port;
        PortMessage message;
        WaveBuffer* buffer;
    };

    static void onContextState(pa_context* context, void* self);
    static void onDeliverUnlocked(pa_threaded_mainloop* loop, void* self);
    static void onReap(pa_mainloop_api* api, void* self);
    bool deliveredUpTo(std::uint64_t ticket) const; // mutex_ held

    const std::string server_;
    const std::string applicationName_;
    pulse::MainloopHandle loop_;                                           // first: destroyed last, after the context
    pulse::ContextHandle context_;                                         // mainloop lock
    std::atomic<pa_context_state_t> contextState_{PA_CONTEXT_UNCONNECTED}; // written on the loop thread
    std::chrono::steady_clock::time_point connectDeadline_{};              // mainloop lock; the attempt's end
    std::vector<PulsePort*> ports_;                                        // mainloop lock
    std::vector<pulse::StreamHandle> retired_;                             // mainloop lock
    std::unique_ptr<PulseInputWatch> watch_;                               // mainloop lock; set once
    std::atomic<bool> watching_{false};                                    // watch_ is set
    std::unique_ptr<PulseInputState> inputState_;                          // mainloop lock; set once
    std::unique_ptr<PulsePeakStreams> peaks_;                              // mainloop lock; set once

    mutable std::mutex namesMutex_; // guards names_
    StreamNames names_;

    mutable std::mutex mutex_; // guards the fields below
    std::condition_variable changed_;
    std::deque<Delivery> deliveries_;    // posted, not yet started
    std::vector<std::uint64_t> running_; // tickets whose handler runs now (nested: ascending)
    std::uint64_t nextTicket_ = 1;
    bool deliveryScheduled_ = false; // a once-unlocked drain is pending and has not begun
    unsigned unlockedCallbacks_ = 0; // once-unlocked drains scheduled and not finished
};

} // namespace sg::audio
