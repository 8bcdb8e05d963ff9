#pragma once

#include "WaveInPort.h"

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

} // namespace sg::audio
