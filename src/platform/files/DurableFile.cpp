/*
 * Helpers for writing a file that survives a crash: a hidden temporary is created beside the
 * target, flushed and closed, then renamed onto the target, replacing it or only claiming a free
 * name, and its folder is synced so the rename lasts. Callers run createTemporaryBeside, write,
 * flushAndClose, then commitTemporary, and removeQuietly to drop a temporary that was not
 * committed.
 */
#include "platform/files/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace sg::files {

Claim RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, int& error)
{
    // With RENAME_NOREPLACE an existing target fails with EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Claim::claimed;
    if (errno == EINVAL || errno == ENOSYS) { // a filesystem without it: link, then drop the old name
        // link also fails with EEXIST when the target exists, so this fallback never replaces
        // either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            (void)::unlink(from.c_str());
            return Claim::claimed;
        }
    }
    error = errno;
    return error == EEXIST ? Claim::taken : Claim::failed;
}

std::optional<TemporaryFile> createTemporaryBeside(const std::filesystem::path& target, int& error)
{
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = target.parent_path();
    // A name taken by another file is retried with the next serial, up to 101 tries in all.
    for (int attempt = 0;; ++attempt) {
        // Hidden, and unique per process and call; O_EXCL guards the rest.
        const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(serial.fetch_add(1));
        std::filesystem::path path = folder.empty() ? std::filesystem::path(name) : folder / name;
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid())
            return TemporaryFile{std::move(path), std::move(fd)};
        if (errno != EEXIST || attempt >= 100) {
            error = errno;
            return std::nullopt;
        }
    }
}

int flushAndClose(FileDescriptor& fd)
{
    // fsync's error wins over close's; the descriptor is closed either way.
    const int flushed = ::fsync(fd.get()) != 0 ? errno : 0;
    const int closed = fd.close();
    return flushed != 0 ? flushed : closed;
}

Claim commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target, Commit commit,
                      int& error)
{
    if (commit == Commit::claim) {
        const Claim claim = RenameWithoutReplacing(temporary, target, error);
        if (claim != Claim::claimed)
            return claim;
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        return Claim::failed;
    }
    // The folder is synced only after a successful rename, so the new name reaches the disk.
    SyncFolder(target);
    return Claim::claimed;
}

void SyncFolder(const std::filesystem::path& path)
{
    // A bare file name lives in the current folder, hence ".".
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        (void)::fsync(dir.get());
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace sg::files
