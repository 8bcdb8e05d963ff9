/*
 * Finds the desktop folder. HOME is read once and kept only when absolute, the user-dirs file is
 * searched with it, and $HOME/Desktop is the fallback. recordingsFolder appends "Record" to
 * whichever answer results, and every non-empty answer is lexically normalized.
 */
#include "platform/paths/DesktopFolder.h"

#include "platform/paths/Environment.h"

#include <fstream>
#include <string>
#include <string_view>

namespace sg::paths {

namespace fs = std::filesystem;

namespace {

// The value of XDG_DESKTOP_DIR="..." in user-dirs.dirs, expanded; empty
// when the file or the line is missing or the value is neither "$HOME/..."
// nor absolute.
fs::path desktopFromUserDirs(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, like an unset one.
    if (config.empty() || config.front() != '/') {
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    // A file that cannot be opened makes the first getline fail, so found stays empty.
    std::ifstream file(config + "/user-dirs.dirs");
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    std::string line;
    fs::path found;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0)
            continue;
        const std::size_t valueStart = start + kKey.size();
        const std::size_t end = line.find('"', valueStart);
        if (end == std::string::npos)
            continue;
        std::string value = line.substr(valueStart, end - valueStart);
        constexpr std::string_view kHome = "$HOME";
        // The check after "$HOME" keeps "$HOMEDIR/x" from being expanded; only "$HOME" alone or
        // "$HOME/..." is. Example: with HOME=/home/a, "$HOME/Desk" becomes "/home/a/Desk".
        if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            // Without a usable HOME the line cannot be expanded and is skipped, so an earlier
            // valid line still stands.
            if (home.empty())
                continue;
            value = home + value.substr(kHome.size());
        }
        if (!value.empty() && value.front() == '/')
            found = value; // the last valid line wins, as for a shell
    }
    return found;
}

} // namespace

fs::path desktopFolder()
{
    std::string home = environment("HOME");
    // A relative HOME is treated as none.
    if (!home.empty() && home.front() != '/')
        home.clear();
    if (fs::path fromUserDirs = desktopFromUserDirs(home); !fromUserDirs.empty())
        return fromUserDirs.lexically_normal();
    if (home.empty())
        return {};
    return (fs::path(home) / "Desktop").lexically_normal();
}

fs::path recordingsFolder()
{
    const fs::path desktop = desktopFolder();
    return desktop.empty() ? desktop : recordingsFolderOf(desktop);
}

fs::path recordingsFolderOf(const fs::path& desktop)
{
    return (desktop / "Record").lexically_normal();
}

} // namespace sg::paths
