#pragma once

#include "WaveInPort.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// An input system whose first streams may be opened ahead, on a thread of
// their own, while the program that will read them is still starting: the
// server's connection and the streams are made, and they run ahead
// (WaveInPort::runAhead): the input they hear is held for their reader's
// first start, whose first buffer is filled with the latest of it rather
// than waiting for input still to come. The first open of a format is
// answered with the stream opened ahead in that format, when it is ready and
// on the same input: for its caller that is the normal open, only without
// its waits on the server and for its first input. Otherwise (not opened
// yet, still being opened, or another input chosen) the stream opened ahead
// is closed, nothing more is opened ahead, and the open goes to the inner
// system, as every later open does; an open on another input closes every
// stream opened ahead. Everything else passes through.
class EarlyStreams final : public WaveInSystem {
public:
    // `inner` must outlive this system.
    explicit EarlyStreams(WaveInSystem& inner) : inner_(inner) {}
    ~EarlyStreams() override; // closes the streams nobody took; after openAhead returned
    EarlyStreams(const EarlyStreams&) = delete;
    EarlyStreams& operator=(const EarlyStreams&) = delete;

    // Opens `device` once per format, in order; stops
    // at the first failure, or once an open found none to take. Waits
    // on the server as the inner system's opens do: call it on a thread of
    // its own.
    void openAhead(unsigned device, const std::vector<PcmFormat>& formats);

    unsigned deviceCount() override { return inner_.deviceCount(); }
    std::vector<InputDevice> devices() override { return inner_.devices(); }
    PortError queryFormat(unsigned device, const PcmFormat& format) override
    {
        return inner_.queryFormat(device, format);
    }
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override;
    std::string deviceId(unsigned device) override { return inner_.deviceId(device); }
    DeviceEvents* deviceEvents() override { return inner_.deviceEvents(); }
    ServerInputControl* serverInput() override { return inner_.serverInput(); }
    InputLevels* inputLevels() override { return inner_.inputLevels(); }
    SelfListening* selfListening() override { return inner_.selfListening(); }
    void setStreamNames(const StreamNames& names) override { inner_.setStreamNames(names); }

private:
    // The handler of a stream opened ahead: holds what the stream says until
    // its reader's handler is set, then passes every message on to it.
    class Relay;

    struct Stream {
        std::string id; // the input it was opened on
        PcmFormat format;
        std::shared_ptr<Relay> relay;
        std::unique_ptr<WaveInPort> port; // null while it is being opened
        bool passed = false;              // opened meanwhile without it: close it once open
    };

    WaveInSystem& inner_;
    std::mutex mutex_;            // guards the two fields below
    std::vector<Stream> streams_; // opened ahead (or being opened), not yet taken
    bool over_ = false;           // an open found none to take: open nothing more ahead
};

} // namespace sg::audio
