/*
 * Moves a file to a new name without replacing whatever already holds it, by rename when it can
 * and by copy across filesystems. Every error leaves through failure, which stores the errno in
 * the caller's `error` and reads EEXIST as taken.
 */
#include "FileClaim.h"

#include "WaveFileError.h"
#include "WaveStream.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sg::record {

namespace {

Claim failure(int why, int& error)
{
    error = why;
    return why == EEXIST ? Claim::taken : Claim::failed;
}

// Copies the file `from` to `to` (a new name on another filesystem).
Claim CopyWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, int& error)
{
    const files::FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return failure(errno, error);
    try {
        // In claim mode the write reports false instead of overwriting when the name is taken. The
        // callback streams the source in 1 MiB reads, retrying EINTR, until a read returns zero.
        const bool claimed = writeFileAtomically(to, Commit::claim, [&](WaveOutput& out) {
            std::vector<std::byte> buffer(std::size_t{1} << 20);
            for (;;) {
                const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    throw WaveFileError::fromErrno(errno, from);
                if (n == 0)
                    return;
                out.write(std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(n)));
            }
        });
        return claimed ? Claim::claimed : failure(EEXIST, error);
    } catch (const WaveFileError& e) {
        // A code of zero or below carries no errno, so it is reported as EIO.
        return failure(e.code() > 0 ? e.code() : EIO, error);
    }
}

} // namespace

Claim MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, int& error)
{
    Claim claim = RenameWithoutReplacing(from, to, error);
    // Only a cross-filesystem refusal (EXDEV) falls back to the copy. The source is unlinked only
    // after the copy has claimed the name, and the folder is synced only on a claim.
    if (claim == Claim::failed && error == EXDEV) {
        claim = CopyWithoutReplacing(from, to, error);
        if (claim == Claim::claimed)
            (void)::unlink(from.c_str());
    }
    if (claim == Claim::claimed)
        files::SyncFolder(to);
    return claim;
}

} // namespace sg::record
