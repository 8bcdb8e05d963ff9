#pragma once

#include "TakeFailure.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sg::record {

// Where the takes of this user spool while they are captured:
// $XDG_STATE_HOME/songguo-mic/spool, else ~/.local/state/songguo-mic/spool
// (PrepareSpoolPlace creates it). Empty when no home is known.
[[nodiscard]] std::filesystem::path UserSpoolFolder();

// A fresh spool name in `folder` for this process ("take-PID-N.spool").
[[nodiscard]] std::filesystem::path NewSpoolPath(const std::filesystem::path& folder);

struct RecoveredSpool {
    std::filesystem::path spool;  // where it was found
    std::filesystem::path placed; // where the recovered take is now
    std::uint64_t frames = 0;
    TakeFailure failure; // why it could not be recovered or placed (none when placed)
};

// Recovers every spool in `folder` left by a process that is no longer
// running (a live one holds its lock and is left alone). Each recovered WAV
// is handed to `place`, which moves it to its final name and answers that
// name (or throws WaveFileError). A spool without a whole frame is removed
// quietly. Answers one entry per spool recovered or failed.
// Only spools whose name starts with `prefix` are looked at.
[[nodiscard]] std::vector<RecoveredSpool>
RecoverSpoolFolder(const std::filesystem::path& folder,
                   const std::function<std::filesystem::path(const std::filesystem::path&)>& place,
                   const std::string& prefix = {});

// Claims the first free name that `nameFor(1)`, `nameFor(2)`, ... gives,
// without ever replacing a file; throws WaveFileError on another error.
[[nodiscard]] std::filesystem::path ClaimFirstFree(const std::filesystem::path& from,
                                                   const std::function<std::filesystem::path(int)>& nameFor);

} // namespace sg::record
