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
    for (std::size_t part = 0; part < parts_.size(); ++part) {
        parts_[part].data = blockBytes_.data() + part * kPartBytes;
        parts_[part].length = kPartBytes;
    }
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
    const PortError opened = system_.open(
        0, kFormat, [event](audio::WaveInPort&, audio::PortMessage, WaveBuffer*) { event->set(); }, port_);
    if (opened != PortError::ok) {
        port_.reset();
        event_.reset();
        return false;
    }

    // The block is only drawn: the port may gather a part in one fragment.
    port_->setLatency(audio::WaveInPort::Latency::relaxed);

    // The parts came back done from the last reset; clear that first, or the
    // new thread would take them for fresh ones while they are being queued.
    for (WaveBuffer& part : parts_)
        part.flags = 0;
    nextPart_ = 0;
    // The new stream's first part goes to the store's first place: the
    // counts move on to the next whole block (no capture thread runs to
    // count now), so the n-th part counted is at place n % kParts still.
    const std::uint64_t counted = partsStored_.load(std::memory_order_relaxed);
    runStart_ = (counted + kParts - 1) / kParts * kParts;
    partsBegun_.store(runStart_, std::memory_order_relaxed);
    partsStored_.store(runStart_, std::memory_order_release);
    // The thread waits before the parts are queued, so no completion is missed.
    captureThread_ = std::thread(&WaveInForm::captureLoop, this, std::ref(*port_), std::ref(*event_));
    bool queued = true;
    for (WaveBuffer& part : parts_)
        queued = queued && port_->prepare(part) == PortError::ok && part.flags.load() == WaveBuffer::kPrepared &&
                 port_->queue(part) == PortError::ok;
    if (queued)
        (void)port_->start();
    // Open, even when the parts could not be queued: then nothing arrives.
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

WaveInForm::NewSamples WaveInForm::TakeNewSamples(std::uint64_t& seen, std::span<std::int16_t, kSampleCount> out) const
{
    const std::uint64_t stored = partsStored_.load(std::memory_order_acquire);
    // What the stream before the last restart stored does not follow on.
    const std::uint64_t from = std::min(std::max(seen, runStart_), stored);
    const std::uint64_t fresh = stored - from;
    const std::uint64_t taken = std::min<std::uint64_t>(fresh, kParts);
    NewSamples result;
    result.followsOn = taken == fresh && seen >= runStart_;
    for (std::uint64_t n = stored - taken; n < stored; ++n) {
        const std::size_t place = static_cast<std::size_t>(n % kParts) * kPartSamples;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kPartSamples); ++i)
            out[result.count++] = store_[place + i].load(std::memory_order_relaxed);
    }
    // Part n's place is written again by part n + kParts: what was copied
    // from a place whose next part had begun by now may be torn, and goes
    // from the oldest end.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t begun = partsBegun_.load(std::memory_order_relaxed);
    std::uint64_t torn = 0;
    for (std::uint64_t n = stored - taken; n < stored && n + kParts < begun; ++n)
        ++torn;
    if (torn != 0) {
        const std::size_t dropped = static_cast<std::size_t>(torn) * kPartSamples;
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(dropped),
                  out.begin() + static_cast<std::ptrdiff_t>(result.count), out.begin());
        result.count -= dropped;
        result.followsOn = false;
    }
    seen = stored;
    return result;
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
    // The port signals when it opens, for every returned part and when it
    // closes; signals may merge, so the parts' own flags say which came back
    // rather than the number of wake-ups. The device fills and returns them
    // in the order they were queued, which the loop follows.
    bool handBackFailed = false; // then no more parts until the next Start
    for (;;) {
        event.wait();
        if (stopRequested_)
            return;
        for (;;) {
            WaveBuffer& part = parts_[nextPart_];
            const std::uint32_t flags = part.flags.load();
            if (handBackFailed || !(flags & WaveBuffer::kDone) || (flags & WaveBuffer::kQueued))
                break;
            storePart(nextPart_);
            nextPart_ = (nextPart_ + 1) % parts_.size();
            if (port.unprepare(part) != PortError::ok) {
                handBackFailed = true;
                break;
            }
            part.flags = 0;
            (void)port.prepare(part);
            (void)port.queue(part);
            (void)port.start();
        }
    }
}

void WaveInForm::storePart(std::size_t part)
{
    // A part cut short (device lost) holds fewer samples; they replace the
    // start of its place in the store as they would in place.
    const WaveBuffer& buffer = parts_[part];
    const std::size_t samples = std::min<std::size_t>(buffer.bytesRecorded / 2, kPartSamples);
    const std::size_t first = part * kPartSamples;
    // A reader that sees one of these samples then sees this part begun
    // (TakeNewSamples drops what it copied from this place as torn).
    partsBegun_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < samples; ++i) {
        store_[first + i].store(audio::readSample16(&buffer.data[2 * i]), std::memory_order_relaxed);
    }
    partsStored_.fetch_add(1, std::memory_order_release);
    if (part + 1 == parts_.size())
        blocksStored_.fetch_add(1, std::memory_order_release);
}

} // namespace sg::monitor
