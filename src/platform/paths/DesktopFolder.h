#pragma once

#include <filesystem>

// Where the user's desktop and the recordings are, without Qt, so that the
// window and the terminal commands agree on them.
namespace sg::paths {

// The desktop folder by the XDG user-dirs rules: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), with a
// leading $HOME expanded; else $HOME/Desktop. Empty when neither gives an
// absolute folder (no HOME).
[[nodiscard]] std::filesystem::path desktopFolder();

// The recordings folder: the desktop folder followed by "Record" (empty
// when the desktop folder is).
[[nodiscard]] std::filesystem::path recordingsFolder();
// The recordings folder of the desktop folder `desktop`.
[[nodiscard]] std::filesystem::path recordingsFolderOf(const std::filesystem::path& desktop);

} // namespace sg::paths
