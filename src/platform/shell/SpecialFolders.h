#pragma once

#include <QString>

namespace sg::shell {

// The user's desktop folder from the XDG user directories, ending in '/'.
// Never empty and never relative: when it cannot be determined, the home
// folder's "Desktop/" is used. The folder may not exist yet.
[[nodiscard]] QString desktopFolder();

// The user's own temporary folder, ending in '/': $TMPDIR when it is set,
// else $XDG_CACHE_HOME/songguo-mic/ (~/.cache/songguo-mic/ by default),
// which survives a reboot and is created here with mode 700 when missing.
// Never the shared /tmp, where another user's file could stand in the way.
[[nodiscard]] QString userTempFolder();

// The fixed counter file, read by the monitoring restart and written by
// nothing: $XDG_DATA_HOME/tonebin/config1.inf (~/.local/share/... by default).
[[nodiscard]] QString fixedCounterFile();

} // namespace sg::shell
