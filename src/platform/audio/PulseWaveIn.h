#pragma once

#include "WaveInPort.h"

#include <memory>
#include <mutex>
#include <string>

namespace sg::audio {

class PulseCore;

// The wave-in port on a PulseAudio server (or PipeWire's pulse server),
// through libpulse's asynchronous API: one threaded mainloop and one context
// per object (a process normally holds one), one record stream per open port.
//
// Devices: index 0 is the server's default source; then the other capture
// sources, then the monitors of outputs, each in the server's order. With no
// reachable server there are no devices and open answers serverGone.
//
// Completions run on the mainloop's thread. A handler that a stream callback
// caused (a filled buffer, a lost device) runs with the mainloop lock held,
// so while a handler may take a mutex, no other thread may hold that mutex
// while it calls into the port. stop, reset and close, called from another
// thread, deliver with the lock free.
//
// The system must outlive the ports it opened. Its own calls (deviceCount,
// devices, queryFormat, open) wait for the server, so they are not for
// handlers: from the loop thread they answer from nothing.
class PulseWaveIn final : public WaveInSystem {
public:
    // `server` as PULSE_SERVER would name it ("unix:/run/user/1000/pulse/native");
    // empty: libpulse's default (PULSE_SERVER, then the user's server).
    explicit PulseWaveIn(std::string server = {});
    ~PulseWaveIn() override;
    PulseWaveIn(const PulseWaveIn&) = delete;
    PulseWaveIn& operator=(const PulseWaveIn&) = delete;

    unsigned deviceCount() override;
    std::vector<InputDevice> devices() override;
    PortError queryFormat(unsigned device, const PcmFormat& format) override;
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override;
    // From the first call on, the device calls answer from the server's
    // events and never wait for it; the connection comes back by itself.
    DeviceEvents* deviceEvents() override;
    ServerInputControl* serverInput() override;
    InputLevels* inputLevels() override;
    SelfListening* selfListening() override;
    void setStreamNames(const StreamNames& names) override;

private:
    std::unique_ptr<PulseCore> core_;
    std::unique_ptr<SelfListening> listening_; // before core_ goes; made at the first call
    std::mutex listeningMutex_;                // guards listening_
};

// A PulseWaveIn on libpulse's default server, for makeInputSystem.
[[nodiscard]] std::unique_ptr<WaveInSystem> makePulseInput();

} // namespace sg::audio
