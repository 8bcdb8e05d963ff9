#include "WaveInForm.h"

#include "platform/audio/LittleEndian.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace sg::monitor {

using audio::PortError;
using audio::WaveBuffer;

namespace {

// How long the stop sequence gives a capture thread to see its stop flag
// before the device is reset.
constexpr auto kStopPause = std::chrono::milliseconds(50);

} // namespace

WaveInForm::WaveInForm(audio::WaveInSystem& system) : system_(system)
{
    block_.data = blockBytes_.data();
    block_.length = kBlockBytes;
}

WaveInForm::~WaveInForm()
{
    stopMonitoring();
}

bool WaveInForm::Start()
{
    stopMonitoring();
    if (system_.deviceCount() == 0)
        return false;

    event_ = std::make_unique<AutoResetEvent>();
    stopRequested_ = false;
    AutoResetEvent* event = event_.get();
    const audio::PcmFormat format{1, kSampleRate, kBitsPerSample};
    const PortError opened = system_.open(
        0, format, [event](audio::WaveInPort&, audio::PortMessage, WaveBuffer*) { event->set(); }, port_);
    if (opened != PortError::ok) {
        port_.reset();
        event_.reset();
        return false;
    }

    // The block is only drawn: the port may gather it in long fragments.
    port_->setLatency(audio::WaveInPort::Latency::relaxed);

    // The block came back done from the last reset; clear that first, or the
    // new thread would take it for a fresh block while it is being queued.
    block_.flags = 0;
    // The thread waits before the block is queued, so no completion is missed.
    captureThread_ = std::thread(&WaveInForm::captureLoop, this, std::ref(*port_), std::ref(*event_));
    if (port_->prepare(block_) == PortError::ok && block_.flags.load() == WaveBuffer::kPrepared &&
        port_->queue(block_) == PortError::ok)
        (void)port_->start();
    // Open, even when the block could not be queued: then nothing arrives.
    return true;
}

int WaveInForm::GetSampleCount() const
{
    return kSampleCount;
}

bool WaveInForm::GetSample(std::int16_t& value, int index) const
{
    if (index < 1 || index > kSampleCount)
        return false;
    value = store_[static_cast<std::size_t>(index - 1)].load(std::memory_order_relaxed);
    return true;
}

void WaveInForm::stopMonitoring()
{
    stopRequested_ = true;
    // Nothing runs (the first Start, or after an open that failed): there is
    // no capture thread to let go, so no pause either.
    if (!captureThread_.joinable() && !port_)
        return;
    if (event_)
        event_->set();
    std::this_thread::sleep_for(kStopPause);
    if (captureThread_.joinable())
        captureThread_.join();
    if (port_) {
        (void)port_->reset();
        (void)port_->stop();
        (void)port_->close();
        port_.reset();
    }
    // Only now: the port that signalled it is gone.
    event_.reset();
}

void WaveInForm::captureLoop(audio::WaveInPort& port, AutoResetEvent& event)
{
    // The port signals when it opens, for every returned block and when it
    // closes; signals may merge, so the block's own flags say whether it came
    // back rather than the number of wake-ups.
    bool handBackFailed = false; // then no more blocks until the next Start
    for (;;) {
        event.wait();
        if (stopRequested_)
            return;
        const std::uint32_t flags = block_.flags.load();
        if (handBackFailed || !(flags & WaveBuffer::kDone) || (flags & WaveBuffer::kQueued))
            continue;
        storeBlock();
        if (port.unprepare(block_) != PortError::ok) {
            handBackFailed = true;
            continue;
        }
        block_.flags = 0;
        (void)port.prepare(block_);
        (void)port.queue(block_);
        (void)port.start();
    }
}

void WaveInForm::storeBlock()
{
    // A block cut short (device lost) holds fewer samples; they replace the
    // start of the store as they would in place.
    const std::size_t samples = std::min<std::size_t>(block_.bytesRecorded / 2, kSampleCount);
    for (std::size_t i = 0; i < samples; ++i) {
        store_[i].store(audio::readSample16(&blockBytes_[2 * i]), std::memory_order_relaxed);
    }
    blocksStored_.fetch_add(1, std::memory_order_release);
}

} // namespace sg::monitor
