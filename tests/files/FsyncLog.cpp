#include "FsyncLog.h"

#include <mutex>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace sg::files::test {

namespace {

std::mutex logMutex;
std::vector<std::filesystem::path> flushed; // guarded by logMutex

} // namespace

void clearFsyncLog()
{
    const std::lock_guard lock(logMutex);
    flushed.clear();
}

std::vector<std::filesystem::path> fsyncLog()
{
    const std::lock_guard lock(logMutex);
    return flushed;
}

} // namespace sg::files::test

// Stands before the C library's fsync in this binary, so that the folder
// syncs (which leave nothing to see on a disk that does not crash) show.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n > 0) {
        const std::lock_guard lock(sg::files::test::logMutex);
        sg::files::test::flushed.emplace_back(std::string(target, static_cast<std::size_t>(n)));
    }
    return real(fd);
}
