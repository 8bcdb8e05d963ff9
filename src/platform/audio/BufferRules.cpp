/*
 * Carries a wave-in buffer through its flag states. prepareBuffer sets kPrepared. markQueued
 * empties the buffer and swaps kDone for kQueued. fillBuffer then appends bytes until bufferFull
 * holds, and markDone swaps kQueued back for kDone. unprepareBuffer and a second prepare or queue
 * are refused with stillQueued while kQueued is set.
 */
#include "BufferRules.h"

#include <algorithm>
#include <cstring>

namespace sg::audio {

namespace {

// A null buffer, a blockAlign of zero or less, or a length under one frame fails: with blockAlign
// 4, a length of 3 is refused and 4 passes.
bool holdsAFrame(const WaveBuffer& buffer, int blockAlign)
{
    return buffer.data && blockAlign > 0 && buffer.length >= static_cast<std::uint32_t>(blockAlign);
}

} // namespace

PortError prepareBuffer(WaveBuffer& buffer, int blockAlign)
{
    if (!holdsAFrame(buffer, blockAlign))
        return PortError::invalidBuffer;
    if (buffer.flags.load() & WaveBuffer::kQueued)
        return PortError::stillQueued;
    buffer.flags |= WaveBuffer::kPrepared;
    return PortError::ok;
}

PortError unprepareBuffer(WaveBuffer& buffer)
{
    if (buffer.flags.load() & WaveBuffer::kQueued)
        return PortError::stillQueued;
    buffer.flags &= ~WaveBuffer::kPrepared;
    return PortError::ok;
}

PortError markQueued(WaveBuffer& buffer, int blockAlign)
{
    // The flags are loaded once, so the checks and the write below work on the same value.
    const std::uint32_t flags = buffer.flags.load();
    if (!holdsAFrame(buffer, blockAlign) || !(flags & WaveBuffer::kPrepared))
        return PortError::invalidBuffer;
    if (flags & WaveBuffer::kQueued)
        return PortError::stillQueued;
    buffer.bytesRecorded = 0;
    // Clears kDone left from an earlier round and keeps kPrepared, so a returned buffer can be
    // queued again without being prepared again.
    buffer.flags = (flags & ~WaveBuffer::kDone) | WaveBuffer::kQueued;
    return PortError::ok;
}

std::uint32_t bufferCapacity(const WaveBuffer& buffer, int blockAlign)
{
    const auto align = static_cast<std::uint32_t>(blockAlign);
    // Rounds down to whole frames: a length of 10 with blockAlign 4 gives 8.
    return buffer.length / align * align;
}

PortError streamUsable(bool closed, bool lost)
{
    if (closed)
        return PortError::closed;
    if (lost)
        return PortError::deviceLost;
    return PortError::ok;
}

std::size_t fillBuffer(WaveBuffer& buffer, std::span<const std::byte> bytes, int blockAlign)
{
    // With a capacity of 8 and 6 bytes recorded, room is 2, so a span of 5 bytes has only 2 taken.
    const std::size_t room = bufferCapacity(buffer, blockAlign) - buffer.bytesRecorded;
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(buffer.data + buffer.bytesRecorded, bytes.data(), n);
    buffer.bytesRecorded += static_cast<std::uint32_t>(n);
    return n;
}

bool bufferFull(const WaveBuffer& buffer, int blockAlign)
{
    // Compared with the whole-frame capacity, not with length: a 10-byte buffer with blockAlign 4
    // is full at 8.
    return buffer.bytesRecorded == bufferCapacity(buffer, blockAlign);
}

void markDone(WaveBuffer& buffer)
{
    // kPrepared stays set, so the owner may queue the buffer again at once.
    buffer.flags = (buffer.flags.load() & ~WaveBuffer::kQueued) | WaveBuffer::kDone;
}

} // namespace sg::audio
