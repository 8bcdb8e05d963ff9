#pragma once

#include "WaveInPort.h"

#include <cstddef>
#include <span>

namespace sg::audio {

// How every wave-in port takes buffers in and gives them back, whatever its
// backend. The caller holds the port's own lock; `blockAlign` is the bytes
// per frame of the port's format. A usable buffer holds at least one frame.

// Marks a usable, unqueued buffer prepared.
[[nodiscard]] PortError prepareBuffer(WaveBuffer& buffer, int blockAlign);
// Clears the prepared mark; stillQueued while the port holds the buffer.
[[nodiscard]] PortError unprepareBuffer(WaveBuffer& buffer);
// Checks a prepared, unqueued buffer and marks it queued and empty; the
// caller then appends it to its queue.
[[nodiscard]] PortError markQueued(WaveBuffer& buffer, int blockAlign);

// ok, or why a stream can take no command: closed before lost.
[[nodiscard]] PortError streamUsable(bool closed, bool lost);

// The bytes of the whole frames a buffer can hold.
[[nodiscard]] std::uint32_t bufferCapacity(const WaveBuffer& buffer, int blockAlign);
// Appends to a queued buffer what fits of `bytes` in its whole frames;
// returns how many bytes it took.
[[nodiscard]] std::size_t fillBuffer(WaveBuffer& buffer, std::span<const std::byte> bytes, int blockAlign);
// True when the buffer's whole frames are all filled: it goes back.
[[nodiscard]] bool bufferFull(const WaveBuffer& buffer, int blockAlign);
// Marks a buffer that goes back to its owner: done, no longer queued.
void markDone(WaveBuffer& buffer);

} // namespace sg::audio
