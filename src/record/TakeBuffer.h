#pragma once

#include <cstdint>

namespace sg::record {

// The size of the buffers a take is captured in: the recorder queues
// buffers of this size and the spool's pool holds chunks of it, so that a
// full buffer is taken over by the spool without a copy.
inline constexpr std::uint32_t kTakeBufferBytes = 4096;

} // namespace sg::record
