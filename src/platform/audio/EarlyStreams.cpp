#include "EarlyStreams.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace sg::audio {

// Runs on the port's audio thread. Before the hand-over nothing is started
// (the stream runs ahead, but holds its input for the first start), so the
// stream says only `opened` (kept, and passed on first, so that the
// reader hears it before anything else) or `closed` (when nobody took it).
// The reader's handler is called without a lock: it may call its port,
// which may call it again from inside.
class EarlyStreams::Relay {
public:
    void operator()(WaveInPort& port, PortMessage message, WaveBuffer* buffer)
    {
        if (!handed_.load(std::memory_order_acquire)) {
            std::lock_guard lock(mutex_);
            if (!handed_.load(std::memory_order_relaxed)) {
                openedHeld_ = openedHeld_ || message == PortMessage::opened;
                return;
            }
        }
        if (openedHeld_.exchange(false) && message != PortMessage::opened)
            reader_(port, PortMessage::opened, nullptr);
        reader_(port, message, buffer);
    }

    // The reader's thread, once.
    void handTo(PortHandler reader)
    {
        std::lock_guard lock(mutex_);
        reader_ = std::move(reader);
        handed_.store(true, std::memory_order_release);
    }

private:
    // Orders the hand-over against a message that comes meanwhile: held by
    // the audio thread while it keeps a message back, and by handTo.
    std::mutex mutex_;
    PortHandler reader_;                  // set once by handTo, then only read
    std::atomic<bool> handed_{false};     // reader_ is set
    std::atomic<bool> openedHeld_{false}; // `opened` came before the reader
};

EarlyStreams::~EarlyStreams() = default;

void EarlyStreams::openAhead(unsigned device, const std::vector<PcmFormat>& formats)
{
    const std::string id = inner_.deviceId(device);
    if (id.empty())
        return;
    for (const PcmFormat& format : formats) {
        auto relay = std::make_shared<Relay>();
        {
            std::lock_guard lock(mutex_);
            if (over_)
                return;
            streams_.push_back({id, format, relay, nullptr, false});
        }
        std::unique_ptr<WaveInPort> port;
        const PortError opened = inner_.open(
            device, format, [relay](WaveInPort& p, PortMessage m, WaveBuffer* b) { (*relay)(p, m, b); }, port);
        // Before its reader may take it and start it.
        if (opened == PortError::ok)
            port->runAhead();
        std::unique_ptr<WaveInPort> unwanted; // closed outside the mutex
        {
            std::lock_guard lock(mutex_);
            const auto it =
                std::find_if(streams_.begin(), streams_.end(), [&](const Stream& s) { return s.relay == relay; });
            if (opened != PortError::ok || it->passed) {
                unwanted = std::move(port);
                streams_.erase(it);
            } else {
                it->port = std::move(port);
            }
        }
        if (opened != PortError::ok)
            return;
    }
}

PortError EarlyStreams::open(unsigned device, const PcmFormat& format, PortHandler handler,
                             std::unique_ptr<WaveInPort>& port)
{
    bool any = false;
    {
        std::lock_guard lock(mutex_);
        any = !streams_.empty();
        over_ = over_ || !any;
    }
    if (!any)
        return inner_.open(device, format, std::move(handler), port);

    // Asked outside the mutex: it may wait on the server.
    const std::string id = inner_.deviceId(device);
    std::optional<Stream> taken;
    std::vector<std::unique_ptr<WaveInPort>> unwanted; // closed outside the mutex
    {
        std::lock_guard lock(mutex_);
        // All were opened on one input: another one passes them all by.
        const bool otherInput = streams_.front().id != id;
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->format != format && !otherInput) {
                ++it;
            } else if (!it->port) { // still being opened: openAhead closes it
                it->passed = true;
                ++it;
            } else {
                if (!otherInput && !taken)
                    taken = std::move(*it);
                else
                    unwanted.push_back(std::move(it->port));
                it = streams_.erase(it);
            }
        }
        over_ = over_ || !taken;
    }
    unwanted.clear();
    if (!taken)
        return inner_.open(device, format, std::move(handler), port);
    taken->relay->handTo(std::move(handler));
    port = std::move(taken->port);
    // Opened before its reader named the streams: it takes their name now.
    port->refreshName();
    return PortError::ok;
}

} // namespace sg::audio
