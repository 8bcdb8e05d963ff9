// The desktop and recordings folders by the XDG user-dirs rules, without Qt.
#include "platform/paths/DesktopFolder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace sg::paths {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

// One row of the table below; the recordings folder is expected to be the desktop folder's
// "Record" subfolder, or empty when the desktop folder is empty.
struct Case {
    const char* name;
    const char* userDirs; // content of user-dirs.dirs, nullptr for no file
    bool configHomeSet;   // XDG_CONFIG_HOME names <root>/config; else ~/.config is read
    bool homeSet;         // HOME is <root>/home
    const char* expected; // relative to <root>, "" for none
};

TEST(DesktopFolder, FollowsTheUserDirsRules)
{
    // Rows with homeSet false expect an empty path whenever the answer needs HOME, that is with no
    // file or with a "$HOME" value, but still follow an absolute one.
    const Case cases[] = {
        {"no file", nullptr, true, true, "home/Desktop"},
        {"$HOME path", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", true, true, "home/桌面"},
        {"read from ~/.config", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", false, true, "home/Bureau"},
        {"absolute path", "XDG_DESKTOP_DIR=\"<root>/elsewhere\"\n", true, true, "elsewhere"},
        {"other keys and comments", "# XDG_DESKTOP_DIR=\"$HOME/no\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", true, true,
         "home/Desktop"},
        {"relative value ignored", "XDG_DESKTOP_DIR=\"Desktop2\"\n", true, true, "home/Desktop"},
        {"$HOMEX is no expansion", "XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", true, true, "home/Desktop"},
        {"unterminated value ignored", "XDG_DESKTOP_DIR=\"$HOME/d\n", true, true, "home/Desktop"},
        {"last line wins", "XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", true, true, "home/b"},
        {"$HOME alone", "XDG_DESKTOP_DIR=\"$HOME\"\n", true, true, "home"},
        {"no home, absolute path", "XDG_DESKTOP_DIR=\"<root>/elsewhere\"\n", true, false, "elsewhere"},
        {"no home, $HOME path", "XDG_DESKTOP_DIR=\"$HOME/d\"\n", true, false, ""},
        {"no home, no file", nullptr, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkdtemp rewrites the XXXXXX in place, so the pattern is a writable array declared afresh
        // in every pass, giving each case its own root.
        char pattern[] = "/tmp/desktop-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path root = pattern;
        // With XDG_CONFIG_HOME unset the file goes to <root>/home/.config, where it is expected to
        // be found through HOME.
        const fs::path config = c.configHomeSet ? root / "config" : root / "home" / ".config";
        fs::create_directories(config);
        if (c.userDirs) {
            std::string text = c.userDirs;
            // Only the first "<root>" (6 characters) is replaced, so "<root>/elsewhere" becomes
            // the root path followed by "/elsewhere".
            if (const std::size_t at = text.find("<root>"); at != std::string::npos)
                text.replace(at, 6, root.string());
            std::ofstream(config / "user-dirs.dirs") << text;
        }
        // Both objects live until the end of this pass, so both calls below see the case's HOME
        // and XDG_CONFIG_HOME.
        ScopedEnv home("HOME", c.homeSet ? std::optional((root / "home").string()) : std::nullopt);
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHomeSet ? std::optional(config.string()) : std::nullopt);
        // An empty expected string maps to an empty path, not to the root itself.
        const fs::path expected = *c.expected ? root / c.expected : fs::path();
        EXPECT_EQ(desktopFolder(), expected);
        EXPECT_EQ(recordingsFolder(), expected.empty() ? expected : expected / "Record");
        // EXPECT failures do not leave the loop, so every case's directory is removed.
        fs::remove_all(root);
    }
}

} // namespace
} // namespace sg::paths
