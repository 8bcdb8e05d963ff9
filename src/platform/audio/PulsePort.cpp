#include "PulsePort.h"

#include "BufferRules.h"
#include "PulseCore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sg::audio {

namespace {

constexpr std::chrono::milliseconds kOpenTimeout{2000};
// The most a stream running ahead holds for its first start, which takes
// the latest of it: one second of its format, should the start be late.
constexpr int kAheadHeldSeconds = 1;

// 20 ms of `format`, in whole frames: the fragment of a low-latency stream,
// so that a stop of a take returns nearly all that was captured, and the
// one every stream is opened with. A null sink's monitor otherwise delivers
// in 2 s blocks; 20 ms of another format (3528 bytes of the take format are
// 160 ms of the level monitor's) would hold its first input back as long.
// The first queued buffer then sets the fragment the stream keeps.
std::uint32_t lowLatencyFragmentBytes(const PcmFormat& format)
{
    const auto frameBytes = static_cast<std::uint32_t>(format.channels * format.bitsPerSample / 8);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(format.sampleRate) / 50) * frameBytes;
}

pa_sample_spec sampleSpecOf(const PcmFormat& format)
{
    pa_sample_spec spec{};
    spec.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.channels = static_cast<std::uint8_t>(format.channels);
    spec.rate = static_cast<std::uint32_t>(format.sampleRate);
    return spec;
}

pa_buffer_attr bufferAttrWithFragment(std::uint32_t fragmentBytes)
{
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = fragmentBytes;
    return attr;
}

PortError openErrorFrom(pa_context* context)
{
    if (!context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        return PortError::serverGone;
    switch (pa_context_errno(context)) {
    case PA_ERR_NOENTITY: return PortError::noDevice;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID: return PortError::formatRefused;
    case PA_ERR_CONNECTIONTERMINATED: return PortError::serverGone;
    default: return PortError::openRefused;
    }
}

} // namespace

PulsePort::PulsePort(PulseCore& core, const PcmFormat& format, PortHandler handler)
    : core_(core), format_(format), handler_(std::move(handler)),
      align_(static_cast<std::uint32_t>(format.blockAlign()))
{
}

PulsePort::~PulsePort()
{
    (void)reset();
    (void)close();
    std::uint64_t last = 0;
    {
        pulse::LoopLock lock(core_.loop());
        closed_ = true;
        releaseStream();
        core_.detach(this);
        last = core_.post(this, PortMessage::data, nullptr); // a marker that reaches no handler
    }
    // Messages already posted for this port still refer to it.
    core_.awaitDelivered(last);
}

PortError PulsePort::connect(const std::string& source)
{
    if (core_.inLoopThread()) // waiting for the stream needs the loop thread
        return PortError::openRefused;
    {
        pulse::LoopLock lock(core_.loop());
        if (!core_.contextReady())
            return PortError::serverGone;
        const pa_sample_spec spec = sampleSpecOf(format_);
        const std::string name = currentName();
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name.c_str());
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
        stream_.reset(pa_stream_new_with_proplist(core_.context(), name.c_str(), &spec, nullptr, properties));
        pa_proplist_free(properties);
        if (!stream_) {
            closed_ = true;
            return PortError::formatRefused;
        }
        pa_stream_set_state_callback(stream_.get(), &PulsePort::onStreamState, this);
        pa_stream_set_read_callback(stream_.get(), &PulsePort::onRead, this);
        pa_stream_set_moved_callback(stream_.get(), &PulsePort::onMoved, this);
        const pa_buffer_attr attr = bufferAttrWithFragment(lowLatencyFragmentBytes(format_));
        // DONT_MOVE: when the source goes away the server kills the stream
        // rather than silently carrying on with another source.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream_.get(), source.c_str(), &attr, flags) < 0) {
            const PortError error = openErrorFrom(core_.context());
            closed_ = true;
            releaseStream();
            return error;
        }
        streamState_ = pa_stream_get_state(stream_.get());
        core_.attach(this);
    }
    core_.waitFor(
        [this] {
            const pa_stream_state_t s = streamState_.load();
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s) || !core_.contextReady();
        },
        kOpenTimeout);
    pulse::LoopLock lock(core_.loop());
    if (streamState_.load() == PA_STREAM_READY && lost_ == PortError::ok) {
        core_.post(this, PortMessage::opened, nullptr);
        return PortError::ok;
    }
    const PortError error = lost_ == PortError::serverGone              ? PortError::serverGone
                            : streamState_.load() == PA_STREAM_CREATING ? PortError::openRefused // timed out
                                                                        : openErrorFrom(core_.context());
    closed_ = true; // dead before it ran: no message ever reaches the handler
    releaseStream();
    core_.detach(this);
    return error;
}

void PulsePort::deliver(PortMessage message, WaveBuffer* buffer)
{
    if (message == PortMessage::data && !buffer)
        return; // the destructor's marker
    if (buffer)
        markDone(*buffer);
    handler_(*this, message, buffer);
}

PortError PulsePort::usable() const
{
    return streamUsable(closed_, lost_ != PortError::ok);
}

PortError PulsePort::prepare(WaveBuffer& buffer)
{
    pulse::LoopLock lock(core_.loop());
    if (const PortError e = usable(); e != PortError::ok)
        return e;
    return prepareBuffer(buffer, format_.blockAlign());
}

PortError PulsePort::unprepare(WaveBuffer& buffer)
{
    pulse::LoopLock lock(core_.loop());
    return unprepareBuffer(buffer);
}

PortError PulsePort::queue(WaveBuffer& buffer)
{
    pulse::LoopLock lock(core_.loop());
    if (const PortError e = usable(); e != PortError::ok)
        return e;
    if (const PortError e = markQueued(buffer, format_.blockAlign()); e != PortError::ok)
        return e;
    queue_.push_back(&buffer);
    chooseFragment(buffer);
    return PortError::ok;
}

PortError PulsePort::start()
{
    pulse::LoopLock lock(core_.loop());
    if (const PortError e = usable(); e != PortError::ok)
        return e;
    if (started_)
        return PortError::ok;
    if (std::exchange(runningAhead_, false)) {
        // What it heard while it waited is the latest input: the first
        // buffer takes as much of it as it holds, the newest, and the others
        // are left for what follows, so that none of that is dropped.
        const std::size_t skip = keepLatest(firstRoom());
        started_ = true;
        storedSinceStart_ = false;
        consumeReadable(skip);
        return PortError::ok;
    }
    consumeReadable(); // not started: what is left from before a stop is stale, drop it
    pulse::OperationHandle(pa_stream_flush(stream_.get(), nullptr, nullptr));
    cork(false);
    started_ = true;
    storedSinceStart_ = false;
    return PortError::ok;
}

std::string PulsePort::currentName() const
{
    const StreamNames names = core_.streamNames(); // a copy: captureName answers a part of it
    const std::string& named = captureName(names, format_);
    return named.empty() ? "capture" : named;
}

void PulsePort::refreshName()
{
    pulse::LoopLock lock(core_.loop());
    if (usable() != PortError::ok)
        return;
    // Sets media.name; nothing waits for the answer.
    pulse::OperationHandle(pa_stream_set_name(stream_.get(), currentName().c_str(), nullptr, nullptr));
}

void PulsePort::runAhead()
{
    pulse::LoopLock lock(core_.loop());
    if (usable() != PortError::ok || started_ || runningAhead_ || !queue_.empty())
        return;
    runningAhead_ = true;
    cork(false);
}

PortError PulsePort::stop()
{
    std::uint64_t ticket = 0;
    {
        pulse::LoopLock lock(core_.loop());
        if (const PortError e = usable(); e != PortError::ok)
            return e;
        consumeReadable(); // what already reached us still belongs to the take
        cork(true);
        started_ = false;
        runningAhead_ = false; // corked: the next start begins afresh
        if (!queue_.empty() && queue_.front()->bytesRecorded > 0) {
            WaveBuffer* partial = queue_.front();
            queue_.pop_front();
            ticket = giveBack(partial);
        }
    }
    if (ticket != 0)
        core_.awaitDelivered(ticket);
    return PortError::ok;
}

PortError PulsePort::reset()
{
    std::uint64_t ticket = 0;
    {
        pulse::LoopLock lock(core_.loop());
        if (closed_)
            return PortError::closed;
        if (lost_ == PortError::ok && stream_) {
            consumeReadable();
            cork(true);
        }
        started_ = false;
        runningAhead_ = false;
        while (!queue_.empty()) {
            ticket = giveBack(queue_.front());
            queue_.pop_front();
        }
    }
    if (ticket != 0)
        core_.awaitDelivered(ticket);
    return PortError::ok;
}

PortError PulsePort::close()
{
    std::uint64_t ticket = 0;
    {
        pulse::LoopLock lock(core_.loop());
        if (closed_)
            return PortError::closed;
        if (!queue_.empty())
            return PortError::stillQueued;
        closed_ = true;
        started_ = false;
        releaseStream();
        core_.detach(this);
        ticket = core_.post(this, PortMessage::closed, nullptr);
    }
    core_.awaitDelivered(ticket);
    return PortError::ok;
}

void PulsePort::lose(PortError reason)
{
    if (closed_ || lost_ != PortError::ok)
        return;
    lost_ = reason;
    health_ = reason;
    started_ = false;
    while (!queue_.empty()) {
        giveBack(queue_.front());
        queue_.pop_front();
    }
}

std::uint64_t PulsePort::giveBack(WaveBuffer* buffer)
{
    buffer->bytesRecorded -= buffer->bytesRecorded % align_; // whole frames only
    return core_.post(this, PortMessage::data, buffer);
}

void PulsePort::consumeReadable(std::size_t skip)
{
    if (!stream_ || lost_ != PortError::ok || pa_stream_get_state(stream_.get()) != PA_STREAM_READY)
        return;
    for (;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream_.get(), &data, &size) < 0 || size == 0)
            return;
        const std::size_t skipped = std::min(skip, size);
        skip -= skipped;
        if (data)
            store(static_cast<const std::byte*>(data) + skipped, size - skipped);
        else if (started_ && storedSinceStart_)
            dropped_ += size / align_; // a hole: the server lost these frames
        pa_stream_drop(stream_.get());
    }
}

std::size_t PulsePort::keepLatest(std::size_t limit)
{
    if (!stream_ || lost_ != PortError::ok || pa_stream_get_state(stream_.get()) != PA_STREAM_READY)
        return 0;
    limit -= limit % align_;
    for (;;) {
        const std::size_t held = pa_stream_readable_size(stream_.get());
        if (held == static_cast<std::size_t>(-1) || held <= limit)
            return 0;
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream_.get(), &data, &size) < 0 || size == 0)
            return 0;
        if (held - size < limit)
            return held - limit; // part of this fragment stays
        pa_stream_drop(stream_.get());
    }
}

std::size_t PulsePort::firstRoom() const
{
    if (queue_.empty())
        return 0;
    return bufferCapacity(*queue_.front(), static_cast<int>(align_)) - queue_.front()->bytesRecorded;
}

void PulsePort::store(const std::byte* data, std::size_t size)
{
    if (!started_ || closed_)
        return;
    storedSinceStart_ = true;
    while (size > 0) {
        if (queue_.empty()) {
            dropped_ += size / align_;
            return;
        }
        WaveBuffer* head = queue_.front();
        const std::size_t n = fillBuffer(*head, {data, size}, static_cast<int>(align_));
        data += n;
        size -= n;
        if (bufferFull(*head, static_cast<int>(align_))) {
            queue_.pop_front();
            giveBack(head);
        }
    }
}

void PulsePort::cork(bool paused)
{
    if (stream_ && lost_ == PortError::ok)
        pulse::OperationHandle(pa_stream_cork(stream_.get(), paused ? 1 : 0, nullptr, nullptr));
}

void PulsePort::chooseFragment(const WaveBuffer& first)
{
    // A stream running ahead keeps its opening fragment until its start: the
    // rest of the first buffer, beyond what it held, comes soonest in those;
    // a buffer queued after the start chooses.
    if (fragmentChosen_ || runningAhead_ || !stream_ || lost_ != PortError::ok)
        return;
    fragmentChosen_ = true;
    // A relaxed stream hands over one whole buffer at a time (the level
    // monitor's 4096-byte block lasts 186 ms of its format), so it wakes the
    // loop once per buffer and never more often than it is read.
    const std::uint32_t capacity = bufferCapacity(first, static_cast<int>(align_));
    const std::uint32_t opening = lowLatencyFragmentBytes(format_);
    const std::uint32_t wanted = latency_ == Latency::low ? std::min(capacity, opening) : capacity;
    if (wanted == opening)
        return; // what the stream was opened with
    const pa_buffer_attr attr = bufferAttrWithFragment(wanted);
    pulse::OperationHandle(pa_stream_set_buffer_attr(stream_.get(), &attr, nullptr, nullptr));
}

void PulsePort::releaseStream()
{
    if (!stream_)
        return;
    // Inside one of the stream's own callbacks (a handler closing its port)
    // libpulse still uses the stream after we return: free it later.
    if (pulse::LoopLock::heldImplicitly(core_.loop()))
        core_.retire(std::move(stream_));
    else
        stream_.reset();
}

void PulsePort::onStreamState(pa_stream* stream, void* self)
{
    auto* port = static_cast<PulsePort*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    port->streamState_ = state;
    if (!PA_STREAM_IS_GOOD(state)) {
        pa_context* context = pa_stream_get_context(stream);
        const bool serverAlive = context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
        port->lose(serverAlive ? PortError::deviceLost : PortError::serverGone);
        port->core_.deliverPending();
    }
    port->core_.notifyWaiters();
}

void PulsePort::onRead(pa_stream*, std::size_t, void* self)
{
    auto* port = static_cast<PulsePort*>(self);
    if (port->runningAhead_) { // held for the first start, up to its bound
        (void)port->keepLatest(static_cast<std::size_t>(port->format_.sampleRate) * port->align_ * kAheadHeldSeconds);
        return;
    }
    port->consumeReadable();
    port->core_.deliverPending();
}

void PulsePort::onMoved(pa_stream*, void* self)
{
    // Recording on, from another source than the one opened, would splice a
    // different input into the take: treat it as losing the device.
    auto* port = static_cast<PulsePort*>(self);
    port->cork(true);
    port->lose(PortError::deviceLost);
    port->core_.deliverPending();
}

} // namespace sg::audio
