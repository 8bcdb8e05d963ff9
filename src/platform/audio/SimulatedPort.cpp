/*
 * Implements one simulated capture stream that takes bytes from its SimulatedWaveIn and fills
 * queued buffers. The caller prepares and queues buffers, then start lets feed copy incoming bytes
 * into the head buffer; a full buffer is popped and completed through the handler. State changes
 * under mutex_, but completions and handler calls happen after the lock is released, on the audio
 * thread, either from the system's callbacks or through runAndWait. Before the first start,
 * runAhead makes feed keep the latest second in held_, which start hands to the first buffer.
 */
#include "SimulatedPort.h"

#include <algorithm>
#include <utility>

namespace sg::audio {

SimulatedPort::SimulatedPort(SimulatedWaveIn& system, const PcmFormat& format, PortHandler handler,
                             std::uint64_t startFrame)
    : system_(system), format_(format), handler_(std::move(handler)), signalFrame_(startFrame)
{
}

// reset returns every queued buffer first, so close cannot answer stillQueued here; results are
// ignored because the port may already be closed. forget then unregisters it on the audio thread.
SimulatedPort::~SimulatedPort()
{
    (void)reset();
    (void)close();
    system_.forget(this);
}

PortError SimulatedPort::prepare(WaveBuffer& buffer)
{
    std::lock_guard lock(mutex_);
    // Buffers cannot be prepared once the stream is closed or lost.
    if (const PortError e = usable(); e != PortError::ok)
        return e;
    return prepareBuffer(buffer, format_.blockAlign());
}

PortError SimulatedPort::unprepare(WaveBuffer& buffer)
{
    std::lock_guard lock(mutex_);
    // No usable() check, so buffers can still be unprepared after close or loss.
    return unprepareBuffer(buffer);
}

PortError SimulatedPort::queue(WaveBuffer& buffer)
{
    std::lock_guard lock(mutex_);
    if (const PortError e = usable(); e != PortError::ok)
        return e;
    if (const PortError e = markQueued(buffer, format_.blockAlign()); e != PortError::ok)
        return e;
    queue_.push_back(&buffer);
    return PortError::ok;
}

PortError SimulatedPort::start()
{
    std::vector<std::byte> latest;
    {
        std::lock_guard lock(mutex_);
        if (const PortError e = usable(); e != PortError::ok)
            return e;
        started_ = true;
        // Only a port that was running ahead has held bytes to hand over; exchange reads and
        // clears the flag in one step.
        if (!std::exchange(runningAhead_, false))
            return PortError::ok;
        // As the server's port: the first buffer takes the newest of what
        // was held, the rest goes before the start.
        const std::size_t room =
            queue_.empty() ? 0 : bufferCapacity(*queue_.front(), format_.blockAlign()) - queue_.front()->bytesRecorded;
        const std::size_t kept = std::min(room, held_.size());
        latest.assign(held_.end() - static_cast<std::ptrdiff_t>(kept), held_.end());
        held_.clear();
    }
    // Its completion is delivered on the audio thread, as every one is.
    system_.audio_.runAndWait([&] { feed(latest); });
    return PortError::ok;
}

void SimulatedPort::runAhead()
{
    std::lock_guard lock(mutex_);
    // Only a usable, not-yet-started stream with nothing queued may run ahead; otherwise the call
    // does nothing.
    if (usable() == PortError::ok && !started_ && queue_.empty())
        runningAhead_ = true;
}

PortError SimulatedPort::stop()
{
    PortError result = PortError::ok;
    system_.audio_.runAndWait([&] {
        WaveBuffer* partial = nullptr;
        {
            std::lock_guard lock(mutex_);
            // A head buffer that holds part of a recording is completed with what it has. Empty
            // buffers stay queued for the next start.
            if (result = usable(); result != PortError::ok)
                return;
            started_ = false;
            runningAhead_ = false;
            held_.clear();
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

PortError SimulatedPort::reset()
{
    PortError result = PortError::ok;
    system_.audio_.runAndWait([&] {
        std::deque<WaveBuffer*> returned;
        {
            std::lock_guard lock(mutex_);
            // Only closed_ is checked, so a lost stream can still get its buffers back.
            if (closed_) {
                result = PortError::closed;
                return;
            }
            started_ = false;
            runningAhead_ = false;
            held_.clear();
            returned.swap(queue_);
        }
        for (WaveBuffer* buffer : returned)
            complete(buffer);
    });
    return result;
}

PortError SimulatedPort::close()
{
    PortError result = PortError::ok;
    system_.audio_.runAndWait([&] {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                result = PortError::closed;
                return;
            }
            // Closing is refused while buffers are queued; reset must return them first.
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

PortError SimulatedPort::health() const
{
    std::lock_guard lock(mutex_);
    return lost_ ? PortError::deviceLost : PortError::ok;
}

void SimulatedPort::feed(std::span<const std::byte> bytes)
{
    const auto align = static_cast<std::size_t>(format_.blockAlign());
    while (!bytes.empty()) {
        WaveBuffer* full = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Checked before started_, because bytes are kept while running ahead even though the
            // stream has not started.
            if (runningAhead_ && !closed_ && !lost_) {
                hold(bytes);
                return;
            }
            if (closed_ || lost_ || !started_)
                return;
            if (queue_.empty()) {
                // With no buffer to fill, the bytes count as dropped whole frames and are not
                // held.
                dropped_ += bytes.size() / align;
                return;
            }
            WaveBuffer* head = queue_.front();
            // fillBuffer returns how many bytes it took. Whatever is left loops into the next
            // queued buffer once the full one has been completed.
            bytes = bytes.subspan(fillBuffer(*head, bytes, format_.blockAlign()));
            if (bufferFull(*head, format_.blockAlign())) {
                full = head;
                queue_.pop_front();
            }
        }
        if (full)
            complete(full);
    }
}

void SimulatedPort::hold(std::span<const std::byte> bytes)
{
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    // The latest second, in whole frames.
    const auto limit = static_cast<std::size_t>(format_.bytesPerSecond());
    // The limit is one second of bytes, for example 88200 for 44100 Hz mono 16-bit; older bytes
    // are discarded from the front.
    if (held_.size() > limit)
        held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(limit));
}

void SimulatedPort::feedSignal(const SignalSource& signal, std::uint64_t untilFrame)
{
    std::vector<std::byte> bytes;
    // signalFrame_ starts at the frame current when the port opened, so a new port hears the
    // signal from that moment onward. A target that is not ahead of it renders nothing.
    if (untilFrame > signalFrame_)
        signal.render(format_, signalFrame_, static_cast<std::size_t>(untilFrame - signalFrame_), bytes);
    // max keeps the position from moving backwards.
    signalFrame_ = std::max(signalFrame_, untilFrame);
    feed(bytes);
}

void SimulatedPort::returnHeadEmpty()
{
    WaveBuffer* head = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || lost_ || !started_ || queue_.empty())
            return;
        head = queue_.front();
        queue_.pop_front();
        // Emptied before completion, so the buffer comes back holding no data.
        head->bytesRecorded = 0;
    }
    complete(head);
}

void SimulatedPort::lose()
{
    std::deque<WaveBuffer*> returned;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        // lost_ stays set from then on: usable() refuses prepare, queue, start and stop, and feed
        // ignores bytes. The queued buffers go back through the handler.
        lost_ = true;
        started_ = false;
        returned.swap(queue_);
    }
    for (WaveBuffer* buffer : returned)
        complete(buffer);
}

void SimulatedPort::complete(WaveBuffer* buffer)
{
    // The buffer is marked done before the handler sees it.
    markDone(*buffer);
    handler_(*this, PortMessage::data, buffer);
}

} // namespace sg::audio
