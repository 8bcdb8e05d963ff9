#pragma once

#include <filesystem>
#include <string>

// The take counter, without Qt, so that the window and `record` number the
// window's takes alike: Record.ini in the user's own temporary folder,
// section and key "config", the number of the last saved recording as
// decimal text. A Record.ini of another user, or one that is not a regular
// file, is neither read nor written.
namespace sg::paths {

// The user's own temporary folder: $TMPDIR when it is set, else
// $XDG_CACHE_HOME/songguo-mic (~/.cache/songguo-mic by default), which
// survives a reboot and is created here with mode 700 when missing. Never
// the shared /tmp, where another user's file could stand in the way.
[[nodiscard]] std::filesystem::path userTempFolder();

// Record.ini: the user's temporary folder followed by "Record.ini".
[[nodiscard]] std::filesystem::path takeCounterFile();
// The stored value exactly as written, "" when the file or the key is
// missing or the file is not the user's own.
[[nodiscard]] std::string readTakeCounterText();
// The stored value as a number: its leading numeric part ("3.9" gives 3),
// 0 when there is none.
[[nodiscard]] int readTakeCounter();
// Stores `value` as decimal text; false with the cause in `error` when the
// file cannot be written or is not the user's own.
bool writeTakeCounter(int value, std::string* error = nullptr);

} // namespace sg::paths
