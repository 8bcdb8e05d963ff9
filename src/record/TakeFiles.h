#pragma once

#include "FileClaim.h"
#include "SpoolFolder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where a take's file goes: the one policy of the window and of `record`.
// Every name is claimed without replacing (FileClaim.h); each front end
// brings only its numbering: the window numbers its takes after the counter
// in Record.ini, `record` writes the file it was given.
namespace sg::record {

// The window's take NUMBER: "NUMBER.wav" in the recordings folder.
[[nodiscard]] std::filesystem::path NumberedTake(const std::filesystem::path& recordings, int number);

// The first number after `last` that `isFree` accepts: a negative `last`
// counts as 0, and past the largest int the count starts again from 1.
// Empty only when every positive number is refused.
[[nodiscard]] std::optional<int> NextFreeNumber(int last, const std::function<bool(int)>& isFree);

// Gives a take the first free number after `last` in `recordings`:
// `attempt` puts it under one name and answers claimed, taken (the next
// free number is tried) or failed (nothing more is tried). Answers the
// number claimed; empty when an attempt failed or no number is left.
[[nodiscard]] std::optional<int> ClaimNextNumber(const std::filesystem::path& recordings, int last,
                                                 const std::function<Claim(const std::filesystem::path&)>& attempt);

// Where a take may spool, in the order tried: the user's spool folder
// ($XDG_STATE_HOME/songguo-mic/spool), a hidden ".spool" folder in the
// recordings folder, and a folder of this user in $TMPDIR (else /tmp).
// None is created here.
[[nodiscard]] std::vector<std::filesystem::path> SpoolPlaces(const std::filesystem::path& recordings);
// Creates a spool place (mode 700) when missing; false when it is no
// folder of this user that can hold a file.
[[nodiscard]] bool PrepareSpoolPlace(const std::filesystem::path& place);

// Recovers the window's takes that killed windows left in every spool
// place as the next numbered takes after `last` in `recordings` (a
// missing folder is created); `last` moves on to the last number given.
[[nodiscard]] std::vector<RecoveredSpool> RecoverNumberedTakes(const std::filesystem::path& recordings, int& last);

// A take no folder of the user's choice accepted is rescued under a name of
// its own ("songguo-mic-DATE-TIME.wav", then "-1", "-2", ...) in the home
// folder, else in $TMPDIR: `attempt` writes it under one name (a failure
// moves on to the next folder). Answers the name it took, or empty.
[[nodiscard]] std::filesystem::path RescueTake(const std::function<Claim(const std::filesystem::path&)>& attempt);

} // namespace sg::record
