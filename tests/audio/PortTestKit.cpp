/*
 * Helpers for the port contract tests. CaptureLog builds the handler a port calls, keeps every
 * message under a mutex, and wakes waiters through a condition variable. BufferSet owns the
 * storage behind the WaveBuffer headers a port fills. Backend hides whether audio comes from a
 * simulated input advanced by hand or from the PulseAudio server named by the environment, which
 * is only waited for. makeBackend and makeUnreachableSystem choose between the two by BackendKind.
 */
#include "PortTestKit.h"

#include "platform/audio/PulseWaveIn.h"

#include <cstdlib>
#include <cstring>

namespace sg::audio::test {

PortHandler CaptureLog::handler()
{
    // The handler runs on the port's side and copies the recorded bytes at once, because the
    // buffer may be queued again and overwritten.
    return [this](WaveInPort& port, PortMessage message, WaveBuffer* buffer) {
        PortEvent event{message, buffer, 0, std::this_thread::get_id(), {}};
        if (buffer) {
            event.bytes = buffer->bytesRecorded;
            event.content.assign(buffer->data, buffer->data + buffer->bytesRecorded);
        }
        // requeue_ is read under the lock, but the requeue happens after the lock is released, so
        // port.queue never runs while the log's mutex is held.
        bool requeue = false;
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
            requeue = requeue_;
        }
        changed_.notify_all();
        // Requeues only when a buffer came with the message and the port still reports ok health.
        if (requeue && buffer && port.health() == PortError::ok)
            (void)port.queue(*buffer);
    };
}

void CaptureLog::requeueInHandler(bool requeue)
{
    std::lock_guard lock(mutex_);
    requeue_ = requeue;
}

std::vector<PortEvent> CaptureLog::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<PortEvent> CaptureLog::dataEvents() const
{
    std::vector<PortEvent> data;
    // events() returns a copy, so moving out of its elements leaves the log untouched.
    for (PortEvent& e : events())
        if (e.message == PortMessage::data)
            data.push_back(std::move(e));
    return data;
}

std::size_t CaptureLog::dataCount() const
{
    return count(PortMessage::data);
}

std::size_t CaptureLog::count(PortMessage message) const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const PortEvent& e : events_)
        n += e.message == message ? 1 : 0;
    return n;
}

std::vector<std::byte> CaptureLog::allData() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::byte> all;
    for (const PortEvent& e : events_)
        all.insert(all.end(), e.content.begin(), e.content.end());
    return all;
}

bool CaptureLog::waitForData(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // Recounts the data events on each wake-up; returns false if count is not reached within
    // timeout.
    return changed_.wait_for(lock, timeout, [&] {
        std::size_t n = 0;
        for (const PortEvent& e : events_)
            n += e.message == PortMessage::data ? 1 : 0;
        return n >= count;
    });
}

BufferSet::BufferSet(std::size_t count, std::uint32_t length) : storage_(count), headers_(count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Filled with 0xEE, so bytes the port never wrote differ from recorded zeros.
        storage_[i].assign(length, std::byte{0xEE});
        headers_[i].data = storage_[i].data();
        headers_[i].length = length;
    }
}

bool BufferSet::prepareAndQueue(WaveInPort& port)
{
    for (WaveBuffer& b : headers_)
        if (port.prepare(b) != PortError::ok || port.queue(b) != PortError::ok)
            return false;
    return true;
}

std::string nameOf(BackendKind kind)
{
    return kind == BackendKind::simulated ? "simulated" : "pulse";
}

bool pulseTestsEnabled()
{
    const char* flag = std::getenv("SONGGUO_TEST_PULSE");
    return flag && *flag;
}

bool Backend::letUntil(const std::function<bool()>& done)
{
    // At most 500 steps of 20 ms, about 10 s of audio, checking done before each step and once
    // more at the end.
    for (int i = 0; i < 500 && !done(); ++i)
        let(std::chrono::milliseconds(20));
    return done();
}

namespace {

class PulseBackend final : public Backend {
public:
    WaveInSystem& system() override { return input_; }
    // Real audio can only be waited for, so the wait is half again as long as the span, as slack.
    void let(std::chrono::milliseconds span) override { std::this_thread::sleep_for(span * 3 / 2); }

private:
    PulseWaveIn input_; // the server of the test environment (PULSE_SERVER)
};

} // namespace

std::unique_ptr<Backend> makeBackend(BackendKind kind)
{
    if (kind == BackendKind::simulated)
        return std::make_unique<SimulatedBackend>();
    return std::make_unique<PulseBackend>();
}

std::unique_ptr<WaveInSystem> makeUnreachableSystem(BackendKind kind)
{
    if (kind == BackendKind::simulated) {
        auto input = std::make_unique<SimulatedWaveIn>();
        // The simulated input lists no device at all.
        input->setDeviceCount(0);
        return input;
    }
    // A socket path under a folder that does not exist, so the server cannot be reached.
    return std::make_unique<PulseWaveIn>("unix:/nonexistent/songguo-test/native");
}

} // namespace sg::audio::test
