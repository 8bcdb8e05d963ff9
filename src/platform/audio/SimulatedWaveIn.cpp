#include "SimulatedWaveIn.h"

#include "BufferRules.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace sg::audio {

// One open simulated stream. Its state is guarded by `mutex_`; the handler
// always runs on the system's audio thread with no lock held.
class SimulatedPort final : public WaveInPort {
public:
    SimulatedPort(SimulatedWaveIn& system, const PcmFormat& format, PortHandler handler, std::uint64_t startFrame)
        : system_(system), format_(format), handler_(std::move(handler)), signalFrame_(startFrame)
    {
    }

    ~SimulatedPort() override
    {
        (void)reset();
        (void)close();
        system_.forget(this);
    }

    PcmFormat format() const override { return format_; }

    PortError prepare(WaveBuffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        if (const PortError e = usable(); e != PortError::ok)
            return e;
        return prepareBuffer(buffer, format_.blockAlign());
    }

    PortError unprepare(WaveBuffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        return unprepareBuffer(buffer);
    }

    PortError queue(WaveBuffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        if (const PortError e = usable(); e != PortError::ok)
            return e;
        if (const PortError e = markQueued(buffer, format_.blockAlign()); e != PortError::ok)
            return e;
        queue_.push_back(&buffer);
        return PortError::ok;
    }

    PortError start() override
    {
        std::lock_guard lock(mutex_);
        if (const PortError e = usable(); e != PortError::ok)
            return e;
        started_ = true;
        return PortError::ok;
    }

    PortError stop() override
    {
        PortError result = PortError::ok;
        system_.audio_.runAndWait([&] {
            WaveBuffer* partial = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (result = usable(); result != PortError::ok)
                    return;
                started_ = false;
                if (!queue_.empty() && queue_.front()->bytesRecorded > 0) {
                    partial = queue_.front();
                    queue_.pop_front();
                }
            }
            if (partial)
                complete(partial);
        });
        return result;
    }

    PortError reset() override
    {
        PortError result = PortError::ok;
        system_.audio_.runAndWait([&] {
            std::deque<WaveBuffer*> returned;
            {
                std::lock_guard lock(mutex_);
                if (closed_) {
                    result = PortError::closed;
                    return;
                }
                started_ = false;
                returned.swap(queue_);
            }
            for (WaveBuffer* buffer : returned)
                complete(buffer);
        });
        return result;
    }

    PortError close() override
    {
        PortError result = PortError::ok;
        system_.audio_.runAndWait([&] {
            {
                std::lock_guard lock(mutex_);
                if (closed_) {
                    result = PortError::closed;
                    return;
                }
                if (!queue_.empty()) {
                    result = PortError::stillQueued;
                    return;
                }
                closed_ = true;
            }
            handler_(*this, PortMessage::closed, nullptr);
        });
        return result;
    }

    std::uint64_t droppedFrames() const override { return dropped_.load(); }

    PortError health() const override
    {
        std::lock_guard lock(mutex_);
        return lost_ ? PortError::deviceLost : PortError::ok;
    }

    // --- called by the system on the audio thread ---

    void sendOpened() { handler_(*this, PortMessage::opened, nullptr); }

    void feed(std::span<const std::byte> bytes)
    {
        const auto align = static_cast<std::size_t>(format_.blockAlign());
        while (!bytes.empty()) {
            WaveBuffer* full = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (closed_ || lost_ || !started_)
                    return;
                if (queue_.empty()) {
                    dropped_ += bytes.size() / align;
                    return;
                }
                WaveBuffer* head = queue_.front();
                const std::size_t room = (head->length / align) * align - head->bytesRecorded;
                const std::size_t n = std::min(room, bytes.size());
                std::memcpy(head->data + head->bytesRecorded, bytes.data(), n);
                head->bytesRecorded += static_cast<std::uint32_t>(n);
                bytes = bytes.subspan(n);
                if (n == room) {
                    full = head;
                    queue_.pop_front();
                }
            }
            if (full)
                complete(full);
        }
    }

    void feedSignal(const SignalSource& signal, std::uint64_t untilFrame)
    {
        std::vector<std::byte> bytes;
        if (untilFrame > signalFrame_)
            signal.render(format_, signalFrame_, static_cast<std::size_t>(untilFrame - signalFrame_), bytes);
        signalFrame_ = std::max(signalFrame_, untilFrame);
        feed(bytes);
    }

    void returnHeadEmpty()
    {
        WaveBuffer* head = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (closed_ || lost_ || !started_ || queue_.empty())
                return;
            head = queue_.front();
            queue_.pop_front();
            head->bytesRecorded = 0;
        }
        complete(head);
    }

    void lose()
    {
        std::deque<WaveBuffer*> returned;
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            lost_ = true;
            started_ = false;
            returned.swap(queue_);
        }
        for (WaveBuffer* buffer : returned)
            complete(buffer);
    }

    const PcmFormat& portFormat() const { return format_; }

private:
    // A buffer that cannot hold one frame would come back empty forever.
    // ok, or why the stream cannot be used. Caller holds mutex_.
    PortError usable() const
    {
        if (closed_)
            return PortError::closed;
        if (lost_)
            return PortError::deviceLost;
        return PortError::ok;
    }

    void complete(WaveBuffer* buffer)
    {
        buffer->flags = (buffer->flags.load() & ~WaveBuffer::kQueued) | WaveBuffer::kDone;
        handler_(*this, PortMessage::data, buffer);
    }

    SimulatedWaveIn& system_;
    const PcmFormat format_;
    const PortHandler handler_;
    std::uint64_t signalFrame_; // audio thread only: frames of the signal rendered so far

    mutable std::mutex mutex_;      // guards the fields below
    std::deque<WaveBuffer*> queue_; // queued buffers, head is being filled
    bool started_ = false;
    bool closed_ = false;
    bool lost_ = false;
    std::atomic<std::uint64_t> dropped_{0};
};

SimulatedWaveIn::SimulatedWaveIn(SignalSource signal) : signal_(std::make_shared<const SignalSource>(std::move(signal)))
{
}

SimulatedWaveIn::~SimulatedWaveIn()
{
    stopClock();
}

void SimulatedWaveIn::setDeviceCount(unsigned count)
{
    deviceCount_ = count;
}

void SimulatedWaveIn::setRefuseFormat(bool refuse)
{
    refuseFormat_ = refuse;
}

void SimulatedWaveIn::setRefuseOpen(bool refuse)
{
    refuseOpen_ = refuse;
}

template <typename Fn> void SimulatedWaveIn::forEachPort(Fn fn)
{
    // Runs on the audio thread, where ports unregister (forget), so a port
    // still registered when its turn comes stays alive while fn runs. The
    // lock is not held during fn: its handlers may call into the system.
    audio_.runAndWait([&] {
        std::vector<SimulatedPort*> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = ports_;
        }
        for (SimulatedPort* port : snapshot) {
            {
                std::lock_guard lock(mutex_);
                if (std::find(ports_.begin(), ports_.end(), port) == ports_.end())
                    continue; // a handler closed it meanwhile
            }
            fn(*port);
        }
    });
}

void SimulatedWaveIn::loseDevice()
{
    forEachPort([](SimulatedPort& port) { port.lose(); });
}

void SimulatedWaveIn::completeEmpty()
{
    forEachPort([](SimulatedPort& port) { port.returnHeadEmpty(); });
}

void SimulatedWaveIn::setSignal(SignalSource signal)
{
    auto shared = std::make_shared<const SignalSource>(std::move(signal));
    std::lock_guard lock(mutex_);
    signal_ = std::move(shared);
}

void SimulatedWaveIn::pushSamples(std::span<const std::int16_t> monoSamples)
{
    forEachPort([&](SimulatedPort& port) {
        const PcmFormat& format = port.portFormat();
        std::vector<std::byte> bytes;
        bytes.reserve(monoSamples.size() * static_cast<std::size_t>(format.blockAlign()));
        for (const std::int16_t s : monoSamples) {
            for (int ch = 0; ch < format.channels; ++ch) {
                if (format.bitsPerSample == 8) {
                    bytes.push_back(static_cast<std::byte>((s >> 8) + 128));
                } else {
                    const auto u = static_cast<std::uint16_t>(s);
                    bytes.push_back(static_cast<std::byte>(u & 0xFF));
                    bytes.push_back(static_cast<std::byte>(u >> 8));
                }
            }
        }
        port.feed(bytes);
    });
}

void SimulatedWaveIn::pushBytes(std::span<const std::byte> bytes)
{
    forEachPort([&](SimulatedPort& port) { port.feed(bytes); });
}

void SimulatedWaveIn::advance(std::chrono::microseconds elapsed)
{
    std::chrono::microseconds now;
    std::shared_ptr<const SignalSource> signal;
    {
        std::lock_guard lock(mutex_);
        elapsed_ += elapsed;
        now = elapsed_;
        signal = signal_;
    }
    forEachPort([&](SimulatedPort& port) {
        const auto rate = static_cast<std::uint64_t>(port.portFormat().sampleRate);
        port.feedSignal(*signal, static_cast<std::uint64_t>(now.count()) * rate / 1000000u);
    });
}

void SimulatedWaveIn::startClock()
{
    std::lock_guard lock(clockMutex_);
    if (clock_.joinable())
        return;
    clock_ = std::jthread([this](std::stop_token stop) {
        using namespace std::chrono;
        auto next = steady_clock::now();
        while (!stop.stop_requested()) {
            next += milliseconds(10);
            std::this_thread::sleep_until(next);
            advance(milliseconds(10));
        }
    });
}

void SimulatedWaveIn::stopClock()
{
    std::lock_guard lock(clockMutex_);
    if (clock_.joinable()) {
        clock_.request_stop();
        clock_.join();
    }
}

unsigned SimulatedWaveIn::openPortCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(ports_.size());
}

unsigned SimulatedWaveIn::deviceCount()
{
    return deviceCount_;
}

std::vector<InputDevice> SimulatedWaveIn::devices()
{
    std::vector<InputDevice> list;
    for (unsigned i = 0; i < deviceCount_; ++i)
        list.push_back({"simulated-" + std::to_string(i), "Simulated input " + std::to_string(i), i == 0});
    return list;
}

PortError SimulatedWaveIn::queryFormat(unsigned device, const PcmFormat& format)
{
    if (device >= deviceCount_)
        return PortError::noDevice;
    if (refuseFormat_ || !isPortFormat(format))
        return PortError::formatRefused;
    return PortError::ok;
}

PortError SimulatedWaveIn::open(unsigned device, const PcmFormat& format, PortHandler handler,
                                std::unique_ptr<WaveInPort>& port)
{
    if (const PortError e = queryFormat(device, format); e != PortError::ok)
        return e;
    if (refuseOpen_)
        return PortError::openRefused;
    std::uint64_t startFrame = 0;
    SimulatedPort* created = nullptr;
    {
        std::lock_guard lock(mutex_);
        startFrame =
            static_cast<std::uint64_t>(elapsed_.count()) * static_cast<std::uint64_t>(format.sampleRate) / 1000000u;
        auto owned = std::make_unique<SimulatedPort>(*this, format, std::move(handler), startFrame);
        created = owned.get();
        ports_.push_back(created);
        port = std::move(owned);
    }
    audio_.post([this, created] {
        {
            std::lock_guard lock(mutex_);
            if (std::find(ports_.begin(), ports_.end(), created) == ports_.end())
                return;
        }
        created->sendOpened(); // still registered, so alive: it unregisters on this thread
    });
    return PortError::ok;
}

void SimulatedWaveIn::forget(SimulatedPort* port)
{
    // Wait for tasks already posted for this port (e.g. its `opened`) to run.
    audio_.runAndWait([&] {
        std::lock_guard lock(mutex_);
        std::erase(ports_, port);
    });
}

} // namespace sg::audio
