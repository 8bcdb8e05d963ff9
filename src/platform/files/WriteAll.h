#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sg::files {

// Large reads and writes are split so that every call stays well inside
// what one read/write may transfer.
inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// Writes every byte of `bytes` to `fd`: at `offset` when given (pwrite; the
// file position stays where it was), else at the file position (write).
// A call interrupted by a signal is made again and a short write goes on
// from where it stopped. Returns 0 once all is written, else the errno value
// of the call that failed (EIO for a call that wrote nothing); how much was
// written before a failure is not said.
[[nodiscard]] int WriteAll(int fd, std::span<const std::byte> bytes,
                           std::optional<std::uint64_t> offset = std::nullopt);

} // namespace sg::files
