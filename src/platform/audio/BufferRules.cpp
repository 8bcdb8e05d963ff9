#include "BufferRules.h"

namespace sg::audio {

namespace {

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
    const std::uint32_t flags = buffer.flags.load();
    if (!holdsAFrame(buffer, blockAlign) || !(flags & WaveBuffer::kPrepared))
        return PortError::invalidBuffer;
    if (flags & WaveBuffer::kQueued)
        return PortError::stillQueued;
    buffer.bytesRecorded = 0;
    buffer.flags = (flags & ~WaveBuffer::kDone) | WaveBuffer::kQueued;
    return PortError::ok;
}

} // namespace sg::audio
