#include "WaveStream.h"

#include "FileClaim.h"
#include "WaveFileError.h"
#include "WriteAll.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

FileInput::FileInput(std::filesystem::path path) : path_(std::move(path))
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw WaveFileError::fromErrno(errno, path_);
}

FileInput::~FileInput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileInput::read(std::span<std::byte> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        const std::size_t want = std::min(into.size() - done, kMaxTransfer);
        const ssize_t n = ::read(fd_, into.data() + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WaveFileError::fromErrno(errno, path_);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::optional<std::uint64_t> FileInput::remaining() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0 || position > info.st_size)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size - position);
}

FileOutput::~FileOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FileOutput::write(std::span<const std::byte> bytes)
{
    if (const int error = WriteAll(fd_, bytes))
        throw WaveFileError::fromErrno(error, path_);
}

void FileOutput::finish()
{
    if (::fsync(fd_) != 0)
        throw WaveFileError::fromErrno(errno, path_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw WaveFileError::fromErrno(errno, path_);
}

std::size_t MemoryInput::read(std::span<std::byte> into)
{
    const std::size_t n = std::min(into.size(), bytes_.size() - position_);
    if (n > 0)
        std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
}

TemporaryFile createTemporaryBeside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0;; ++attempt) {
        // Hidden, and unique per process and call; O_EXCL guards the rest.
        const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(serial.fetch_add(1));
        std::filesystem::path path = folder.empty() ? std::filesystem::path(name) : folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {std::move(path), fd};
        if (errno != EEXIST || attempt >= 100)
            throw WaveFileError::fromErrno(errno, target);
    }
}

bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target, Commit commit)
{
    if (commit == Commit::claim) {
        int error = 0;
        switch (RenameWithoutReplacing(temporary, target, error)) {
        case Claim::claimed: break;
        case Claim::taken: return false;
        case Claim::failed: throw WaveFileError::fromErrno(error, target);
        }
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        throw WaveFileError::fromErrno(errno, target);
    }
    // Make the new name itself durable; a folder that cannot be synced
    // (some file systems refuse) leaves the file written all the same.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace sg::record
