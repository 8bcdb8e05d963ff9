#pragma once

#include "PcmFormat.h"
#include "StreamNames.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// Every port operation answers with one of these; `ok` is success.
enum class PortError {
    ok = 0,
    noDevice,      // no input device exists or the index names none
    formatRefused, // the device cannot deliver the requested format
    openRefused,   // the device exists but could not be opened
    serverGone,    // the audio server is unreachable or went away
    deviceLost,    // the device vanished or the stream failed after opening
    invalidBuffer, // null data, zero length, or not prepared before queueing
    stillQueued,   // the buffer (or, for close, some buffer) is still queued
    closed,        // the port was closed
};

// A caller-owned capture buffer, handed to the port by prepare + queue and
// returned with one completion. `flags` is read by the owner while the audio
// thread updates it, hence atomic; every other field belongs to whoever
// holds the buffer (the port between queue and completion, the owner otherwise).
struct WaveBuffer {
    static constexpr std::uint32_t kDone = 1u;     // returned by the port
    static constexpr std::uint32_t kPrepared = 2u; // ready to be queued
    static constexpr std::uint32_t kQueued = 4u;   // owned by the port

    std::byte* data = nullptr;
    std::uint32_t length = 0;        // capacity in bytes
    std::uint32_t bytesRecorded = 0; // set by the port on return
    void* user = nullptr;            // free for the owner
    std::atomic<std::uint32_t> flags{0};
};

enum class PortMessage { opened, data, closed };

class WaveInPort;

// Called on the port's audio thread, never on the thread that called a port
// operation; the handler may call its port again from inside (queue buffers).
// A backend may run it with its own lock held (PulseWaveIn: the mainloop
// lock, when a stream callback caused it; SimulatedWaveIn: no lock). So a
// handler may take a mutex of its owner only if no thread holds that mutex
// while it calls into the port. For `data`, `buffer` is the returned buffer
// (kDone set, kQueued clear); otherwise it is null.
using PortHandler = std::function<void(WaveInPort& port, PortMessage message, WaveBuffer* buffer)>;

// One open capture stream. Buffers are filled strictly in queue order and
// hold whole frames of exactly the format the port was opened with.
//
// Ordering guarantee: `stop`, `reset` and `close` return only after the
// completions they cause have been delivered and their handlers have run, so
// the caller may touch the returned buffers as soon as the call returns.
class WaveInPort {
public:
    virtual ~WaveInPort() = default; // resets and closes when still open

    [[nodiscard]] virtual PcmFormat format() const = 0;

    // How long the backend may gather input before it hands it over. `low`
    // (the default) keeps that to about 20 ms, so a stop loses next to
    // nothing of a take that will be saved; `relaxed` lets a capture that is
    // only drawn gather up to a buffer, which wakes the machine far less
    // often. Takes effect when set before the first buffer is queued.
    enum class Latency { low, relaxed };
    virtual void setLatency(Latency /*latency*/) {}

    [[nodiscard]] virtual PortError prepare(WaveBuffer& buffer) = 0;
    // Ok also for a buffer that was never prepared; stillQueued while queued.
    [[nodiscard]] virtual PortError unprepare(WaveBuffer& buffer) = 0;
    // Clears bytesRecorded and kDone, sets kQueued, appends to the queue.
    [[nodiscard]] virtual PortError queue(WaveBuffer& buffer) = 0;

    [[nodiscard]] virtual PortError start() = 0;
    // Lets the input run before the owner's first start, which then fills
    // the first queued buffer with the latest of what was heard meanwhile,
    // rather than beginning with nothing: a stream opened ahead of its
    // reader. The rest of it is dropped before the start, as the input of a
    // stream not started is; the other buffers take the input that follows.
    // Before any buffer is queued; no later start keeps anything, nor a
    // start after a stop or reset. By default nothing runs ahead.
    virtual void runAhead() {}
    // Takes the name its system now gives streams of its format (what a
    // mixer shows): for a stream opened before the program named its
    // streams. By default a stream has no name to change.
    virtual void refreshName() {}
    // Pauses capture; the buffer being filled comes back with the bytes it
    // holds (when it holds any), the rest stay queued.
    [[nodiscard]] virtual PortError stop() = 0;
    // Stops capture and returns every queued buffer, filled or not, in order.
    [[nodiscard]] virtual PortError reset() = 0;
    // stillQueued while buffers are queued (the port stays open); otherwise
    // closes and delivers `closed`. Every later operation answers `closed`.
    [[nodiscard]] virtual PortError close() = 0;

    // Frames the server produced while no buffer was queued or that it had
    // to drop (overflow). Never silent: the owner may report them.
    [[nodiscard]] virtual std::uint64_t droppedFrames() const = 0;
    // ok while healthy; deviceLost or serverGone once the stream died.
    [[nodiscard]] virtual PortError health() const = 0;
};

class DeviceEvents;
class ServerInputControl;
class InputLevels;
class SelfListening;

struct InputDevice {
    std::string id;          // backend name (e.g. the PulseAudio source name)
    std::string description; // human-readable name
    bool isDefault = false;
};

// `listed` with the default input moved first, the others in their order:
// the device numbers of a WaveInSystem.
[[nodiscard]] std::vector<InputDevice> numberedDevices(std::vector<InputDevice> listed);

// The audio system's input side. Index 0 is always the default input; the
// indexes 1..n-1 name the other inputs in the order `devices()` lists them.
class WaveInSystem {
public:
    virtual ~WaveInSystem() = default;

    [[nodiscard]] virtual unsigned deviceCount() = 0;
    [[nodiscard]] virtual std::vector<InputDevice> devices() = 0;
    // Asks whether `device` could be opened with `format`; opens nothing.
    [[nodiscard]] virtual PortError queryFormat(unsigned device, const PcmFormat& format) = 0;
    // Opens `device`; `opened` is delivered to the handler once the stream runs.
    [[nodiscard]] virtual PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                                         std::unique_ptr<WaveInPort>& port) = 0;

    // The id of the input that `device` names now; empty when it names none.
    [[nodiscard]] virtual std::string deviceId(unsigned device);
    // The system's input events, for a system whose inputs come and go (the
    // audio server); null for one whose inputs are fixed. The first call
    // starts following the events; the object lives as long as the system.
    [[nodiscard]] virtual DeviceEvents* deviceEvents() { return nullptr; }
    // The server's state of its inputs and the mends it takes (InputServerState.h),
    // for a system on a sound server; null otherwise. The first call starts
    // following the server; the object lives as long as the system.
    [[nodiscard]] virtual ServerInputControl* serverInput() { return nullptr; }
    // Every input's level at once (InputLevels.h), for a system on a sound
    // server; null otherwise. The object lives as long as the system.
    [[nodiscard]] virtual InputLevels* inputLevels() { return nullptr; }
    // An input played to the server's default output (SelfListening.h), for
    // a system on a sound server; null otherwise. Lives as long as the system.
    [[nodiscard]] virtual SelfListening* selfListening() { return nullptr; }
    // What a mixer calls this system's streams opened from now on
    // (StreamNames.h); a system without a sound server has none to name.
    virtual void setStreamNames(const StreamNames& names) { (void)names; }
};

} // namespace sg::audio
