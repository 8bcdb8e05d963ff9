/*
 * Adapts POSIX file descriptors and in-memory spans to the WaveInput and WaveOutput byte
 * interfaces, and wraps the files:: temporary-file helpers. Every failure becomes a WaveFileError
 * carrying the errno and the path involved.
 */
#include "WaveStream.h"

#include "platform/files/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

FileInput::FileInput(std::filesystem::path path) : path_(std::move(path))
{
    // O_CLOEXEC keeps the descriptor from leaking into any program this process starts.
    fd_ = files::FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid())
        throw WaveFileError::fromErrno(errno, path_);
}

std::size_t FileInput::read(std::span<std::byte> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        // Each call asks for at most files::kMaxTransfer bytes and the loop collects the rest, so
        // a large span still fills completely.
        const std::size_t want = std::min(into.size() - done, files::kMaxTransfer);
        const ssize_t n = ::read(fd_.get(), into.data() + done, want);
        if (n < 0) {
            // An interrupted read is retried, so a signal never shortens the result.
            if (errno == EINTR)
                continue;
            throw WaveFileError::fromErrno(errno, path_);
        }
        // End of file stops the loop early, so a short count only ever means the input ran out.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::optional<std::uint64_t> FileInput::remaining() const
{
    struct stat info {};
    // Only regular files report a size; a pipe or device gives nullopt.
    if (::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const off_t position = ::lseek(fd_.get(), 0, SEEK_CUR);
    // A position past the size, as when the file shrank, gives nullopt rather than a wrapped
    // count.
    if (position < 0 || position > info.st_size)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size - position);
}

void FileOutput::write(std::span<const std::byte> bytes)
{
    if (const int error = files::WriteAll(fd_, bytes))
        throw WaveFileError::fromErrno(error, path_);
}

std::size_t MemoryInput::read(std::span<std::byte> into)
{
    const std::size_t n = std::min(into.size(), bytes_.size() - position_);
    if (n > 0)
        std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
}

files::TemporaryFile createTemporaryBeside(const std::filesystem::path& target)
{
    int error = 0;
    std::optional<files::TemporaryFile> temporary = files::createTemporaryBeside(target, error);
    if (!temporary)
        throw WaveFileError::fromErrno(error, target);
    return std::move(*temporary);
}

bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target, Commit commit)
{
    int error = 0;
    const files::Claim claim = files::commitTemporary(temporary, target, commit, error);
    if (claim == files::Claim::failed)
        throw WaveFileError::fromErrno(error, target);
    // Any outcome other than failed or claimed, such as a claim on a name that already exists,
    // answers false.
    return claim == files::Claim::claimed;
}

} // namespace sg::record
