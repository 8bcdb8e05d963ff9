#pragma once

#include "platform/audio/SimulatedWaveIn.h"
#include "platform/audio/WaveInPort.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sg::audio::test {

// What a port handed to its handler, in order, seen from the test.
struct PortEvent {
    PortMessage message;
    WaveBuffer* buffer = nullptr;
    std::uint32_t bytes = 0;
    std::thread::id thread;
    std::vector<std::byte> content; // the bytes recorded, copied in the handler
};

// The handler side: records every message; like a recorder it can queue
// each returned buffer again from inside the handler.
class CaptureLog {
public:
    PortHandler handler();
    void requeueInHandler(bool requeue);

    [[nodiscard]] std::vector<PortEvent> events() const;
    [[nodiscard]] std::vector<PortEvent> dataEvents() const;
    [[nodiscard]] std::size_t dataCount() const;
    [[nodiscard]] std::size_t count(PortMessage message) const;
    [[nodiscard]] std::vector<std::byte> allData() const;
    bool waitForData(std::size_t count, std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_; // guards events_, requeue_
    std::condition_variable changed_;
    std::vector<PortEvent> events_;
    bool requeue_ = false;
};

// Caller-owned capture buffers of one size.
class BufferSet {
public:
    BufferSet(std::size_t count, std::uint32_t length);
    WaveBuffer& operator[](std::size_t i) { return headers_[i]; }
    [[nodiscard]] std::size_t size() const { return headers_.size(); }
    // Prepares and queues every buffer; false at the first error.
    bool prepareAndQueue(WaveInPort& port);

private:
    std::vector<std::vector<std::byte>> storage_;
    std::vector<WaveBuffer> headers_;
};

enum class BackendKind { simulated, pulse };
std::string nameOf(BackendKind kind);
#ifdef SONGGUO_TEST_BACKEND
// The backend this test binary runs the contract against.
constexpr BackendKind kBackendUnderTest = BackendKind::SONGGUO_TEST_BACKEND;
#endif
bool pulseTestsEnabled(); // SONGGUO_TEST_PULSE is set

// One audio system the contract runs against, and the way to let audio flow.
class Backend {
public:
    virtual ~Backend() = default;
    virtual WaveInSystem& system() = 0;
    // Lets about `span` of audio reach the started ports: the simulated input
    // renders it at once, the real one is waited for.
    virtual void let(std::chrono::milliseconds span) = 0;
    // Lets audio flow until `done()`, giving up after about 10 s of audio.
    bool letUntil(const std::function<bool()>& done);
};

std::unique_ptr<Backend> makeBackend(BackendKind kind);
// A system whose inputs cannot be reached: no device, or no server.
std::unique_ptr<WaveInSystem> makeUnreachableSystem(BackendKind kind);

class SimulatedBackend final : public Backend {
public:
    SimulatedBackend() : input_(SignalSource::sine(440.0)) {}
    WaveInSystem& system() override { return input_; }
    void let(std::chrono::milliseconds span) override { input_.advance(span); }
    SimulatedWaveIn& input() { return input_; }

private:
    SimulatedWaveIn input_;
};

constexpr PcmFormat kStereo16{2, 44100, 16};

} // namespace sg::audio::test
