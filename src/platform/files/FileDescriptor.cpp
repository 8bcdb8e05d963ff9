/*
 * Owns one descriptor and closes it on destruction or reassignment; release() clears the field
 * before handing the value on, so no path closes the same value twice.
 */
#include "platform/files/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

namespace sg::files {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // A self-move would otherwise close its own descriptor and then take -1.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int FileDescriptor::close()
{
    const int fd = release();
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

} // namespace sg::files
