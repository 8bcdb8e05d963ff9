#include "CWaveRecorder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace sg::record {

using audio::PortError;
using audio::PortMessage;
using audio::WaveBuffer;
using audio::WaveInPort;

namespace {

// Joins `blocks` into one block of whole frames of `align` bytes. Blocks of
// another element size (left by a failed reopen in a new format) are joined
// by their bytes and the tail that makes no whole frame is dropped. The
// blocks are copied from the last to the first and each is freed once
// copied, so the memory held never grows much beyond the take itself.
// Throws std::bad_alloc before touching `blocks`.
CSampleBlock joinBlocks(std::vector<CSampleBlock>& blocks, std::uint32_t align)
{
    CSampleBlock joined;
    if (align == 0) {
        joined.Allocate(0, 0);
        return joined;
    }
    if (blocks.size() == 1 && blocks.front().GetElementSize() == align) {
        joined = std::move(blocks.front());
        blocks.clear();
        return joined;
    }
    std::uint64_t totalBytes = 0;
    for (const CSampleBlock& block : blocks)
        totalBytes += block.ByteSize();
    const std::uint64_t frames = totalBytes / align;
    const std::uint64_t joinedBytes = frames * align;
    std::shared_ptr<std::byte[]> storage = AllocateStorage(joinedBytes);

    std::uint64_t end = totalBytes; // where the current block ends in the joined bytes
    while (!blocks.empty()) {
        const CSampleBlock& block = blocks.back();
        const std::uint64_t start = end - block.ByteSize();
        if (start < joinedBytes) {
            const std::uint64_t n = std::min(block.ByteSize(), joinedBytes - start);
            std::memcpy(storage.get() + start, block.GetData(), static_cast<std::size_t>(n));
        }
        end = start;
        blocks.pop_back();
    }
    joined.Adopt(std::move(storage), frames, align);
    return joined;
}

} // namespace

CWaveRecorder::CWaveRecorder(audio::WaveInSystem& system) : system_(system)
{
}

CWaveRecorder::~CWaveRecorder()
{
    (void)CloseDevice();
    stopping_ = true;
    port_.reset(); // a port that would not close resets itself here, while the take still exists
    ClearBlocks();
    FreeBuffers();
}

bool CWaveRecorder::Check(PortError error, PortStep step)
{
    if (error == PortError::ok) {
        lastFailure_ = {};
        return true;
    }
    lastFailure_ = TakeFailure::ofPort(step, error);
    return false;
}

bool CWaveRecorder::OpenDevice()
{
    (void)CloseDevice();
    const WaveFormatEx f = GetFormat();
    const audio::PcmFormat format{f.nChannels, static_cast<int>(f.nSamplesPerSec), f.wBitsPerSample};
    auto handler = [this](WaveInPort& port, PortMessage message, WaveBuffer* buffer) {
        WaveInCallback(port, message, buffer);
    };
    std::unique_ptr<WaveInPort> opened;
    if (!Check(system_.open(device_.GetDeviceIndex(), format, handler, opened), PortStep::open))
        return false;
    port_ = std::move(opened);
    droppedAtStop_.reset();
    return true;
}

bool CWaveRecorder::CloseDevice()
{
    if (!port_)
        return true;
    if (!ResetDevice())
        return false;
    if (!Check(port_->close(), PortStep::close))
        return false;
    droppedByClosedPorts_ += PortDrops();
    droppedAtStop_.reset();
    port_.reset();
    return true;
}

bool CWaveRecorder::ResetDevice()
{
    if (!port_)
        return true;
    // The pause lets a callback in flight see the flag; when an earlier
    // reset set it already, that callback has long finished. The take ends
    // here: what the port drops from now on comes after its last frame.
    if (!stopping_.exchange(true)) {
        droppedAtStop_ = port_->droppedFrames();
        std::this_thread::sleep_for(kResetPause);
    }
    return Check(port_->reset(), PortStep::reset);
}

bool CWaveRecorder::StopDevice()
{
    return !port_ || Check(port_->stop(), PortStep::pause);
}

bool CWaveRecorder::StartDevice()
{
    return !port_ || Check(port_->start(), PortStep::start);
}

bool CWaveRecorder::BeginCapture(std::uint32_t bufferBytes)
{
    if (!ResetDevice())
        return false;
    ClearBlocks();
    FreeBuffers();
    bool spooled = false;
    {
        std::lock_guard lock(takeMutex_);
        const WaveFormatEx f = formatWave_.GetFormat();
        formatWave_.SetFormat(f.nChannels, f.nSamplesPerSec, f.wBitsPerSample);
        currentSlot_ = 1;
        bufferSize_ = bufferBytes;
        spooled = spool_ != nullptr;
    }
    memoryFault_ = false;
    memoryLostFrames_ = 0;
    droppedByClosedPorts_ = 0;
    buffersOut_ = 0; // the reset above had every buffer back
    // The flag is cleared once both buffers are queued (also when queueing
    // fails): until then a stray completion cannot requeue into the slot
    // this thread is preparing.
    bool queued = port_ != nullptr;
    // A spooled take will be saved: its end must not wait in the server's
    // fragment when it stops. Other captures are only drawn or dropped.
    if (port_)
        port_->setLatency(spooled ? WaveInPort::Latency::low : WaveInPort::Latency::relaxed);
    if (!port_)
        (void)Check(PortError::closed, PortStep::queue);
    for (int i = 0; queued && i < 2; ++i)
        queued = Check(QueueNextBuffer(*port_), PortStep::queue);
    droppedAtStop_.reset();
    stopping_ = false;
    if (!queued)
        return false;
    return Check(port_->start(), PortStep::start);
}

bool CWaveRecorder::IsCapturing() const
{
    // Not the flags of the buffer queued last: the callback clears them
    // while it makes that slot ready again, and a capture read then would
    // look lost while its port is healthy.
    return buffersOut_.load() > 0;
}

CWave CWaveRecorder::CollectTake()
{
    std::vector<CSampleBlock> taken;
    std::uint32_t align = 0;
    {
        std::lock_guard lock(takeMutex_);
        taken.swap(blocks_);
        align = formatWave_.GetFormat().nBlockAlign;
    }
    // Joined outside the lock: a long copy must not hold up the callback.
    CSampleBlock joined;
    try {
        joined = joinBlocks(taken, align);
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(takeMutex_);
        for (CSampleBlock& late : blocks_) // blocks that arrived meanwhile follow the take
            taken.push_back(std::move(late));
        blocks_.swap(taken);
        throw;
    }
    std::lock_guard lock(takeMutex_);
    std::vector<CSampleBlock> list;
    list.reserve(blocks_.size() + 1);
    std::uint64_t total = joined.GetCount();
    CWave take;
    formatWave_.ShareData(joined);
    take.ShareFrom(formatWave_);
    if (joined.GetCount() > 0)
        list.push_back(std::move(joined));
    for (CSampleBlock& late : blocks_) {
        total += late.GetCount();
        list.push_back(std::move(late));
    }
    blocks_.swap(list);
    totalFrames_ = total;
    return take;
}

std::uint64_t CWaveRecorder::TotalFrames() const
{
    std::lock_guard lock(takeMutex_);
    return spool_ ? spool_->TotalFrames() : totalFrames_;
}

void CWaveRecorder::SetSpool(std::shared_ptr<TakeSpool> spool)
{
    std::lock_guard lock(takeMutex_);
    spool_ = std::move(spool);
}

std::shared_ptr<TakeSpool> CWaveRecorder::Spool() const
{
    std::lock_guard lock(takeMutex_);
    return spool_;
}

std::size_t CWaveRecorder::BlockCount() const
{
    std::lock_guard lock(takeMutex_);
    return blocks_.size();
}

void CWaveRecorder::ClearBlocks()
{
    std::vector<CSampleBlock> gone;
    {
        std::lock_guard lock(takeMutex_);
        gone.swap(blocks_);
        totalFrames_ = 0;
    }
    // `gone` frees the blocks here, outside the lock.
}

void CWaveRecorder::FreeBuffers()
{
    std::lock_guard lock(takeMutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // A buffer still held by the port is never freed under it.
        if (slots_[i].flags.load() & WaveBuffer::kQueued)
            continue;
        slotStorage_[i].reset();
        slotZeroed_[i] = false;
        slots_[i].data = nullptr;
    }
}

void CWaveRecorder::SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample)
{
    std::lock_guard lock(takeMutex_);
    formatWave_.SetFormat(channels, samplesPerSec, bitsPerSample);
}

WaveFormatEx CWaveRecorder::GetFormat() const
{
    std::lock_guard lock(takeMutex_);
    return formatWave_.GetFormat();
}

std::uint64_t CWaveRecorder::PortDrops() const
{
    if (!port_)
        return 0;
    return droppedAtStop_ ? *droppedAtStop_ : port_->droppedFrames();
}

std::uint64_t CWaveRecorder::DroppedFrames() const
{
    const std::uint64_t byPort = droppedByClosedPorts_ + PortDrops();
    const std::shared_ptr<TakeSpool> spool = Spool();
    return byPort + memoryLostFrames_.load() + (spool ? spool->LostFrames() : 0);
}

PortError CWaveRecorder::Health() const
{
    return port_ ? port_->health() : PortError::ok;
}

PortError CWaveRecorder::QueueNextBuffer(WaveInPort& port)
{
    // The slot is made ready under the lock, but the port is called without
    // it: the port may run a handler with its own lock held, and that
    // handler waits for takeMutex_.
    WaveBuffer* slot = nullptr;
    {
        std::lock_guard lock(takeMutex_);
        const PortError e = PrepareNextSlot(slot);
        if (e != PortError::ok)
            return e;
    }
    if (const PortError e = port.prepare(*slot); e != PortError::ok)
        return e;
    // Counted before queueing: the audio thread may hand it back before
    // queue has returned here.
    ++buffersOut_;
    const PortError e = port.queue(*slot);
    if (e != PortError::ok)
        --buffersOut_;
    return e;
}

PortError CWaveRecorder::PrepareNextSlot(WaveBuffer*& prepared)
{
    currentSlot_ = currentSlot_ == 0 ? 1 : 0;
    const auto index = static_cast<std::size_t>(currentSlot_);
    WaveBuffer& slot = slots_[index];
    if (slot.flags.load() & WaveBuffer::kQueued)
        return PortError::stillQueued;
    if (!slotStorage_[index]) {
        try {
            slotStorage_[index] = std::make_unique_for_overwrite<std::byte[]>(bufferSize_);
            slotZeroed_[index] = false;
        } catch (const std::bad_alloc&) {
            memoryFault_ = true;
            return PortError::invalidBuffer;
        }
    }
    slot.data = slotStorage_[index].get();
    if (!std::exchange(slotZeroed_[index], false))
        std::memset(slot.data, 0, bufferSize_);
    slot.length = bufferSize_;
    slot.flags = 0;
    slot.user = this;
    prepared = &slot;
    return PortError::ok;
}

void CWaveRecorder::AppendBlock(const WaveBuffer& buffer)
{
    const std::uint32_t align = formatWave_.GetFormat().nBlockAlign;
    const std::uint32_t bytes = std::min(buffer.bytesRecorded, buffer.length);
    if (align == 0)
        return;
    const std::uint64_t count = bytes / align;
    try {
        CSampleBlock block;
        block.CopyFrom(buffer.data, count, align);
        blocks_.push_back(std::move(block));
        totalFrames_ += count;
    } catch (const std::bad_alloc&) {
        memoryFault_ = true;
        memoryLostFrames_ += count;
    }
}

void CWaveRecorder::WaveInCallback(WaveInPort& port, PortMessage message, WaveBuffer* buffer)
{
    if (message != PortMessage::data || buffer == nullptr || buffer->user != this)
        return;
    // The port is called without takeMutex_: libpulse runs this handler with
    // its main-loop lock held, and a port call takes that lock again; the
    // take lock is only ever taken after it, never before.
    const bool returned = (buffer->flags.load() & WaveBuffer::kDone) != 0;
    if (returned) {
        buffer->flags = 0;
        if (port.unprepare(*buffer) != PortError::ok)
            return;
        TakeBuffer(*buffer);
    }
    if (!stopping_)
        (void)QueueNextBuffer(port);
    // Only now, with its successor queued, is the returned buffer no
    // longer out: IsCapturing never sees a gap between the two.
    if (returned)
        --buffersOut_;
}

void CWaveRecorder::TakeBuffer(WaveBuffer& buffer)
{
    std::lock_guard lock(takeMutex_);
    if (!spool_ && buffer.bytesRecorded > 0)
        AppendBlock(buffer);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (&slots_[i] != &buffer)
            continue;
        if (spool_) // the spool takes the buffer over and leaves an empty one of its pool
            slotZeroed_[i] = spool_->Hand(slotStorage_[i], std::min(buffer.bytesRecorded, buffer.length), bufferSize_);
        else
            slotStorage_[i].reset();
    }
    buffer.data = nullptr;
}

} // namespace sg::record
