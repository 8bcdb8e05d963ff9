#include "TakeFiles.h"

#include "WaveFileError.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace sg::record {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxRescueNames = 1000;
const std::string kWindowSpoolPrefix = "take-"; // NewSpoolPath's names

// Anything under the name counts as taken (a folder, a dangling link).
// Free unless something is there. A name that cannot be looked at (a folder
// without search permission) counts as free: claiming it then fails at once
// with the reason, where counting it as taken would walk every number.
bool nameFree(const fs::path& path)
{
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    return type == fs::file_type::not_found || type == fs::file_type::none;
}

std::optional<int> firstFree(long long from, long long to, const std::function<bool(int)>& isFree)
{
    for (long long n = from; n <= to; ++n) {
        if (isFree(static_cast<int>(n)))
            return static_cast<int>(n);
    }
    return std::nullopt;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? value : "";
}

// A folder (not a link) of this user: another user's folder in a shared
// /tmp is never spooled to nor recovered from.
bool ownFolder(const fs::path& folder)
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

std::string timeStamp()
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

} // namespace

fs::path NumberedTake(const fs::path& recordings, int number)
{
    return recordings / (std::to_string(number) + ".wav");
}

std::optional<int> NextFreeNumber(int last, const std::function<bool(int)>& isFree)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    const int from = (last < 0 || last == kLargest) ? 1 : last + 1;
    if (const std::optional<int> number = firstFree(from, kLargest, isFree))
        return number;
    return firstFree(1, from - 1LL, isFree);
}

std::optional<int> ClaimNextNumber(const fs::path& recordings, int last,
                                   const std::function<Claim(const fs::path&)>& attempt)
{
    const auto isFree = [&](int n) { return nameFree(NumberedTake(recordings, n)); };
    for (std::optional<int> number = NextFreeNumber(last, isFree); number; number = NextFreeNumber(*number, isFree)) {
        switch (attempt(NumberedTake(recordings, *number))) {
        case Claim::claimed: return number;
        case Claim::taken: continue; // another process was quicker
        case Claim::failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> SpoolPlaces(const fs::path& recordings)
{
    std::vector<fs::path> places;
    if (const fs::path user = UserSpoolFolder(); !user.empty())
        places.push_back(user);
    if (!recordings.empty())
        places.push_back(recordings / ".spool");
    const std::string tmpdir = environment("TMPDIR");
    places.push_back(fs::path(tmpdir.empty() ? "/tmp" : tmpdir) / ("songguo-mic-spool-" + std::to_string(::getuid())));
    return places;
}

bool PrepareSpoolPlace(const fs::path& place)
{
    std::error_code ec;
    fs::create_directories(place, ec);
    if (!ownFolder(place))
        return false;
    (void)::chmod(place.c_str(), 0700);
    return ::access(place.c_str(), W_OK | X_OK) == 0;
}

std::vector<RecoveredSpool> RecoverNumberedTakes(const fs::path& recordings, int& last)
{
    std::vector<RecoveredSpool> found;
    if (recordings.empty())
        return found; // no desktop known: the spools wait for one
    const auto place = [&](const fs::path& recovered) {
        std::error_code ignored;
        fs::create_directories(recordings, ignored); // a failure shows at the claim
        int error = 0;
        const std::optional<int> number = ClaimNextNumber(
            recordings, last, [&](const fs::path& name) { return MoveWithoutReplacing(recovered, name, error); });
        if (!number)
            throw WaveFileError::fromErrno(error != 0 ? error : EEXIST, recordings);
        last = *number;
        return NumberedTake(recordings, *number);
    };
    for (const fs::path& folder : SpoolPlaces(recordings)) {
        if (!ownFolder(folder))
            continue;
        for (RecoveredSpool& item : RecoverSpoolFolder(folder, place, kWindowSpoolPrefix))
            found.push_back(std::move(item));
    }
    return found;
}

fs::path RescueTake(const std::function<Claim(const fs::path&)>& attempt)
{
    const std::string base = "songguo-mic-" + timeStamp();
    for (const char* variable : {"HOME", "TMPDIR"}) {
        const std::string folder = environment(variable);
        if (folder.empty())
            continue;
        for (int n = 0; n < kMaxRescueNames; ++n) {
            const fs::path target = fs::path(folder) / (base + (n == 0 ? "" : "-" + std::to_string(n)) + ".wav");
            if (!nameFree(target))
                continue;
            const Claim claim = attempt(target);
            if (claim == Claim::claimed)
                return target;
            if (claim == Claim::failed)
                break; // this folder refuses: the next one
        }
    }
    return {};
}

} // namespace sg::record
