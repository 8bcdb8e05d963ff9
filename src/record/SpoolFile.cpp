/*
 * File steps for spools: writing the 44-byte canonical header, copying byte ranges, finishing a
 * spool as an exact WAV, and reading a spool's header back for recovery. WriteExactHeader builds
 * on WriteCanonicalHeader and, past the canonical limit, on CopyRange into an RF64 temporary.
 * ParseCanonicalHeader and SpoolDataBytes decide what RecoverSpool keeps. Failures are thrown as
 * WaveFileError naming the spool's path.
 */
#include "SpoolFile.h"

#include "WaveStream.h"
#include "platform/files/WriteAll.h"

#include "platform/audio/LittleEndian.h"
#include "platform/audio/PcmFormat.h"
#include "platform/audio/WavChunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::record::spoolfile {

namespace {

void writeAllAt(int fd, const std::filesystem::path& path, std::span<const std::byte> bytes, std::uint64_t offset)
{
    if (const int error = files::WriteAll(fd, bytes, offset))
        throw WaveFileError::fromErrno(error, path);
}

} // namespace

void WriteCanonicalHeader(int fd, const std::filesystem::path& path, const WaveFormatEx& format,
                          std::uint64_t dataBytes, WaveEnd end)
{
    // The clamp rounds down to whole frames, so with nBlockAlign 4 the header never declares a
    // partial frame. An nBlockAlign of zero is treated as 1.
    if (dataBytes > kMaxCanonicalDataBytes) {
        const std::uint64_t align = std::max<std::uint64_t>(format.nBlockAlign, 1);
        dataBytes = kMaxCanonicalDataBytes / align * align;
    }
    const std::vector<std::byte> header = BuildWaveHeader(format, dataBytes, 0, WaveLayout::fitting, end);
    writeAllAt(fd, path, header, 0);
}

void CopyRange(int from, std::uint64_t offset, std::uint64_t bytes, int to, const std::filesystem::path& path)
{
    std::vector<std::byte> buffer(std::size_t{1} << 20);
    while (bytes > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
        // The read is positional. A return of zero means the source ended before `bytes` were
        // read, and that is reported as EIO.
        const ssize_t n = ::pread(from, buffer.data(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw WaveFileError::fromErrno(n < 0 ? errno : EIO, path);
        if (const int error =
                files::WriteAll(to, std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(n))))
            throw WaveFileError::fromErrno(error, path);
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::uint64_t>(n);
    }
}

std::uint64_t WriteExactHeader(files::FileDescriptor& fd, const std::filesystem::path& path, const WaveFormatEx& format,
                               std::uint64_t dataBytes)
{
    // The frames end the file before the header changes, and the pad byte
    // comes after it: a crash at any step leaves a spool whose recovery finds
    // exactly these frames (SpoolDataBytes).
    struct stat info {};
    const auto size = static_cast<off_t>(kCanonicalHeaderSize + dataBytes);
    // The file is cut or extended to exactly header plus frames only when its size differs or
    // cannot be read. This drops any partial frame or stray pad byte before the header is
    // rewritten.
    if ((::fstat(fd.get(), &info) != 0 || info.st_size != size) && ::ftruncate(fd.get(), size) != 0)
        throw WaveFileError::fromErrno(errno, path);
    if (dataBytes <= kMaxCanonicalDataBytes) {
        WriteCanonicalHeader(fd.get(), path, format, dataBytes, WaveEnd::finished);
        if (WavePadBytes(dataBytes) != 0)
            writeAllAt(fd.get(), path, kWavePad, kCanonicalHeaderSize + dataBytes);
        if (::fdatasync(fd.get()) != 0)
            throw WaveFileError::fromErrno(errno, path);
        return kCanonicalHeaderSize;
    }
    // Past 4 GiB: one copy into an RF64 file beside, renamed over the spool.
    files::TemporaryFile temporary = createTemporaryBeside(path);
    const files::FileDescriptor& out = temporary.fd;
    try {
        const std::uint64_t frames = dataBytes / std::max<std::uint64_t>(format.nBlockAlign, 1);
        const std::vector<std::byte> header = BuildWaveHeader(format, dataBytes, frames, WaveLayout::rf64);
        writeAllAt(out.get(), path, header, 0);
        // The header was written at offset 0; the seek places CopyRange's writes right after it.
        if (::lseek(out.get(), static_cast<off_t>(header.size()), SEEK_SET) < 0)
            throw WaveFileError::fromErrno(errno, path);
        CopyRange(fd.get(), kCanonicalHeaderSize, dataBytes, out.get(), path);
        if (WavePadBytes(dataBytes) != 0)
            writeAllAt(out.get(), path, kWavePad, header.size() + dataBytes);
        if (::fsync(out.get()) != 0)
            throw WaveFileError::fromErrno(errno, path);
        // The new file is reopened by path and locked before the rename, so the descriptor that
        // replaces `fd` is already locked when the file takes the spool's name.
        files::FileDescriptor readable(::open(temporary.path.c_str(), O_RDWR | O_CLOEXEC));
        if (readable.get() < 0)
            throw WaveFileError::fromErrno(errno, path);
        (void)::flock(readable.get(), LOCK_EX | LOCK_NB);
        commitTemporary(temporary.path, path);
        fd = std::move(readable);
    } catch (...) {
        // Any failure removes the temporary and rethrows, leaving the spool and `fd` as they were.
        files::removeQuietly(temporary.path);
        throw;
    }
    return kRf64HeaderSize;
}

bool ParseCanonicalHeader(const std::byte* h, WaveFormatEx& format)
{
    const auto chunks = audio::findWavChunks(std::span(h, kCanonicalHeaderSize));
    if (!chunks || chunks->rf64 || !IsOurWaveLayout(*chunks))
        return false;
    format = WaveFormatOf(*chunks);
    // A spool holds a take in a format the recorder records; anything else
    // would become a take that no player plays.
    const std::optional<audio::PcmFormat> pcm = audio::playableFormat(*chunks);
    // The stored block align and byte rate must agree with the ones the PCM format implies.
    return pcm && audio::isPortFormat(*pcm) && format.nBlockAlign == pcm->blockAlign() &&
           format.nAvgBytesPerSec == static_cast<std::uint32_t>(pcm->bytesPerSecond());
}

std::uint64_t SpoolDataBytes(const std::byte* header, std::uint64_t fileSize)
{
    // Callers pass a file at least as long as the 44-byte header.
    const std::uint64_t after = fileSize - kCanonicalHeaderSize;
    const std::uint64_t declared = audio::readLe32(header + 40);
    // A finished spool is recognised by its RIFF size counting the pad byte after an odd data
    // size. For example, declared 3 gives 44 - 8 + 3 + 1 = 40; a 48-byte file then has 4 bytes
    // after the header and keeps min(4, 3) = 3. Any other spool counts every trailing byte as
    // frames.
    const bool finished =
        WavePadBytes(declared) != 0 && audio::readLe32(header + 4) == kCanonicalHeaderSize - 8 + declared + 1;
    return finished ? std::min(after, declared) : after;
}

} // namespace sg::record::spoolfile
