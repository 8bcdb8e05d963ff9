/*
 * Turns one spool left on disk into a finished WAV, or says why it cannot. The non-blocking lock
 * tells a live recorder's spool, which is still locked, from an abandoned one. The header, size
 * and format then decide how many whole frames remain before WriteExactHeader rewrites the file.
 */
#include "TakeSpool.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

RecoveryResult RecoverSpool(const std::filesystem::path& path)
{
    RecoveryResult result;
    const auto fail = [&](int code) {
        result.failure = TakeFailure::ofFile(TakeFailureKind::fileError, code, path);
        return result;
    };
    // O_NOFOLLOW refuses a symbolic link at the spool's name instead of opening its target.
    spoolfile::Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return fail(errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        result.outcome = errno == EWOULDBLOCK ? Recovery::live : Recovery::failed;
        return fail(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(WaveFileError::kInvalidFile); // not a regular file
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::array<std::byte, kCanonicalHeaderSize> header{};
    if (size < header.size()) {
        result.outcome = Recovery::empty; // cut before its header was complete: no frame
        return result;
    }
    if (::pread(fd.get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return fail(errno);
    WaveFormatEx format;
    if (!spoolfile::ParseCanonicalHeader(header.data(), format))
        return fail(WaveFileError::kInvalidFile); // not a spool of this program
    // Trailing bytes short of a frame are dropped. For example, 54 bytes with nBlockAlign 4 leave
    // 10 data bytes, which is 2 frames, and the file is cut to 44 + 8.
    const std::uint64_t frames = spoolfile::SpoolDataBytes(header.data(), size) / format.nBlockAlign;
    if (frames == 0) {
        result.outcome = Recovery::empty;
        return result;
    }
    try {
        spoolfile::WriteExactHeader(fd, path, format, frames * format.nBlockAlign);
    } catch (const WaveFileError& e) {
        return fail(e.code());
    }
    result.outcome = Recovery::recovered;
    result.frames = frames;
    return result;
}

} // namespace sg::record
