/*
 * Keeps a counter in Record.ini inside the user's temporary folder, with section and key both
 * "config". readTakeCounter reads the text and turns it into an int, and writeTakeCounter stores
 * the value in decimal. A file that exists but is not this user's regular file is read as empty
 * text and refused for writing.
 */
#include "platform/paths/TakeCounterFile.h"

#include "platform/paths/Environment.h"
#include "platform/paths/LeadingNumber.h"
#include "platform/paths/Profile.h"

#include <sys/stat.h>

namespace sg::paths {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCounterSection = "config";
constexpr const char* kCounterKey = "config";

} // namespace

fs::path userTempFolder()
{
    // TMPDIR is taken as given, even when relative, and is not created; only the cache fallback
    // makes its folder.
    if (const std::string tmpdir = environment("TMPDIR"); !tmpdir.empty())
        return fs::path(tmpdir).lexically_normal();
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache.front() != '/') {
        const std::string home = environment("HOME");
        // Without HOME the fallback becomes "/.cache".
        cache = (home.empty() ? std::string("/") : home) + "/.cache";
    }
    const fs::path folder = (fs::path(cache) / "songguo-mic").lexically_normal();
    // Only the folder itself is private; a failure shows when its file is used.
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    (void)::mkdir(folder.c_str(), 0700);
    return folder;
}

fs::path takeCounterFile()
{
    return userTempFolder() / "Record.ini";
}

std::string readTakeCounterText()
{
    const fs::path file = takeCounterFile();
    if (!isMissingOrOwnFile(file))
        return {};
    return readProfileString(file, kCounterSection, kCounterKey);
}

int readTakeCounter()
{
    return textToInteger(readTakeCounterText());
}

bool writeTakeCounter(int value, std::string* error)
{
    const fs::path file = takeCounterFile();
    if (!isMissingOrOwnFile(file)) {
        if (error)
            *error = file.string() + " is not a file of this user";
        return false;
    }
    return writeProfileString(file, kCounterSection, kCounterKey, std::to_string(value), error);
}

} // namespace sg::paths
