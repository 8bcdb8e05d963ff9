#pragma once

namespace sg::files {

// A file descriptor closed by its destructor; -1 holds none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over; this one holds none afterwards.
    int release();
    // Closes it now; 0, or the errno value of a failed close (the
    // descriptor is gone either way).
    int close();

private:
    int fd_;
};

} // namespace sg::files
