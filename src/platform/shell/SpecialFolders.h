#pragma once

#include <QString>

namespace sg::shell {

// The user's desktop folder from the XDG user directories, ending in '/'.
// Never empty and never relative: when it cannot be determined, the home
// folder's "Desktop/" is used. The folder may not exist yet.
[[nodiscard]] QString desktopFolder();

// The temporary folder ($TMPDIR, else /tmp), ending in '/'.
[[nodiscard]] QString tempFolder();

// The fixed counter file, read by the monitoring restart and written by
// nothing: $XDG_DATA_HOME/tonebin/config1.inf (~/.local/share/... by default).
[[nodiscard]] QString fixedCounterFile();

} // namespace sg::shell
