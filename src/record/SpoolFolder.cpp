/*
 * Finds the per-user spool folder, names new spools, and sweeps a folder for spools left behind,
 * handing each recovered file to a caller's placement function. ClaimFirstFree tries numbered
 * names with MoveWithoutReplacing until one is free.
 */
#include "SpoolFolder.h"

#include "FileClaim.h"
#include "TakeSpool.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSpoolExtension = ".spool";

fs::path stateHome()
{
    // XDG_STATE_HOME counts only when it is an absolute path. Otherwise a non-empty HOME supplies
    // ~/.local/state, and with neither the folder is empty.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return state;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "state";
    return {};
}

} // namespace

fs::path UserSpoolFolder()
{
    const fs::path base = stateHome();
    if (base.empty())
        return {};
    return base / "songguo-mic" / "spool";
}

fs::path NewSpoolPath(const fs::path& folder)
{
    static std::atomic<unsigned> serial{0};
    // The process id keeps concurrent processes apart and the atomic serial keeps names within one
    // process apart, e.g. take-4210-0.spool, then take-4210-1.spool.
    return folder / ("take-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) +
                     std::string(kSpoolExtension));
}

std::vector<RecoveredSpool> RecoverSpoolFolder(const fs::path& folder,
                                               const std::function<fs::path(const fs::path&)>& place,
                                               const std::string& prefix)
{
    std::vector<RecoveredSpool> found;
    std::error_code ec;
    // A folder that cannot be opened sets `ec` and yields no entries, so the result is empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != kSpoolExtension || !entry.path().filename().string().starts_with(prefix) ||
            !entry.is_regular_file(ec))
            continue;
        const RecoveryResult result = RecoverSpool(entry.path());
        RecoveredSpool item{entry.path(), {}, result.frames, result.failure};
        // A spool still locked by its process is skipped, and one without a whole frame is deleted
        // with errors ignored. A failed one is reported unplaced, and a placement that throws
        // records the file error with no placed path.
        switch (result.outcome) {
        case Recovery::live: continue;
        case Recovery::empty: fs::remove(entry.path(), ec); continue;
        case Recovery::failed: found.push_back(item); continue;
        case Recovery::recovered: try { item.placed = place(entry.path());
            } catch (const WaveFileError& e) {
                item.failure = TakeFailure::ofFile(TakeFailureKind::fileError, e.code(), e.path());
            }
            found.push_back(item);
            continue;
        }
    }
    return found;
}

fs::path ClaimFirstFree(const fs::path& from, const std::function<fs::path(int)>& nameFor)
{
    for (int n = 1;; ++n) {
        const fs::path candidate = nameFor(n);
        int error = 0;
        // A taken name moves on to the next number; any other failure ends the search with its
        // errno.
        switch (MoveWithoutReplacing(from, candidate, error)) {
        case Claim::claimed: return candidate;
        case Claim::taken: continue;
        case Claim::failed: throw WaveFileError::fromErrno(error, candidate);
        }
    }
}

} // namespace sg::record
