#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <optional>

// Files that a crash leaves whole or absent, never half written: a new
// temporary file beside the target, flushed to the disk, then given the
// target's name, and the folder synced so that the new name lasts too.
// Failures answer the errno value of the call that failed.
namespace sg::files {

// What came of giving a file a name that another process may want at the
// same moment (a second window, a `record`, a recovery).
enum class Claim {
    claimed, // the file has the name now
    taken,   // something had the name already and was left as it was
    failed,  // another error (its errno value is given)
};

// Gives `from` the name `to` without ever replacing what is there, both on
// one filesystem: renameat2 with RENAME_NOREPLACE, or link and unlink where
// the filesystem lacks it.
[[nodiscard]] Claim RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                           int& error);

// How a finished temporary file takes the target's name.
enum class Commit {
    replace, // renamed over the target: an existing file is replaced whole
    claim,   // linked onto the target: an existing file is never replaced
};

// A new, empty file in the target's folder, hidden and named after it.
struct TemporaryFile {
    std::filesystem::path path;
    FileDescriptor fd;
};
// nullopt, with the errno value in `error`, when the folder refuses it.
[[nodiscard]] std::optional<TemporaryFile> createTemporaryBeside(const std::filesystem::path& target, int& error);

// fsync, then close: 0, or the errno value of the step that failed. The
// descriptor is closed either way.
[[nodiscard]] int flushAndClose(FileDescriptor& fd);

// Gives the flushed `temporary` the target's name and syncs the folder.
// `taken` when `commit` is claim and the target exists (the temporary file
// stays); `failed` with the errno value in `error`.
[[nodiscard]] Claim commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target,
                                    Commit commit, int& error);

// fsync of the folder that holds `path`, so that a new name in it lasts.
// A folder that cannot be synced (some file systems refuse) is left so.
void SyncFolder(const std::filesystem::path& path);

// Writes `target` whole or not at all: `writeBody(fd)` fills a new temporary
// file beside it and answers 0 or an errno value; the file is then flushed,
// closed and committed. On anything but `claimed` the temporary file is
// removed and an existing `target` stays as it was; an exception from
// `writeBody` removes it too and goes on to the caller.
template <typename WriteBody>
[[nodiscard]] Claim writeFileAtomically(const std::filesystem::path& target, Commit commit, WriteBody writeBody,
                                        int& error);

// Removes a file left by a step that failed; a missing one is no error.
void removeQuietly(const std::filesystem::path& path);

template <typename WriteBody>
Claim writeFileAtomically(const std::filesystem::path& target, Commit commit, WriteBody writeBody, int& error)
{
    std::optional<TemporaryFile> temporary = createTemporaryBeside(target, error);
    if (!temporary)
        return Claim::failed;
    Claim claim = Claim::failed;
    try {
        error = writeBody(temporary->fd.get());
        if (error == 0)
            error = flushAndClose(temporary->fd);
        if (error == 0)
            claim = commitTemporary(temporary->path, target, commit, error);
    } catch (...) {
        removeQuietly(temporary->path);
        throw;
    }
    if (claim != Claim::claimed)
        removeQuietly(temporary->path);
    return claim;
}

} // namespace sg::files
