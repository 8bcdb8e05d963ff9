#include "TakeSpool.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

RecoveryResult RecoverSpool(const std::filesystem::path& path)
{
    RecoveryResult result;
    spoolfile::Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        result.outcome = errno == EWOULDBLOCK ? Recovery::live : Recovery::failed;
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = "not a regular file";
        return result;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::array<std::byte, kCanonicalHeaderSize> header{};
    if (size < header.size()) {
        result.outcome = Recovery::empty; // cut before its header was complete: no frame
        return result;
    }
    if (::pread(fd.get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
        result.error = std::strerror(errno);
        return result;
    }
    WaveFormatEx format;
    if (!spoolfile::ParseCanonicalHeader(header.data(), format)) {
        result.error = "not a spool of this program";
        return result;
    }
    const std::uint64_t frames = (size - header.size()) / format.nBlockAlign;
    if (frames == 0) {
        result.outcome = Recovery::empty;
        return result;
    }
    try {
        spoolfile::WriteExactHeader(fd, path, format, frames * format.nBlockAlign);
    } catch (const WaveFileError& e) {
        result.error = e.cause();
        return result;
    }
    result.outcome = Recovery::recovered;
    result.frames = frames;
    return result;
}

} // namespace sg::record
