/*
 * Writes a byte span in pieces of at most kMaxTransfer, shrinking the span after each partial
 * write and, for pwrite, advancing its own copy of the offset.
 */
#include "platform/files/WriteAll.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace sg::files {

int WriteAll(int fd, std::span<const std::byte> bytes, std::optional<std::uint64_t> offset)
{
    while (!bytes.empty()) {
        const std::size_t want = std::min(bytes.size(), kMaxTransfer);
        const ssize_t n =
            offset ? ::pwrite(fd, bytes.data(), want, static_cast<off_t>(*offset)) : ::write(fd, bytes.data(), want);
        if (n < 0 && errno == EINTR)
            continue;
        // A call that wrote nothing without an error would loop forever, so it ends with EIO.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        if (offset)
            *offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

} // namespace sg::files
