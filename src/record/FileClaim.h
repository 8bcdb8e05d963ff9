#pragma once

#include <filesystem>

namespace sg::record {

// What came of giving a file a name that another process may want at the
// same moment (a second window, a `record`, a recovery).
enum class Claim {
    claimed, // the file has the name now
    taken,   // something had the name already and was left as it was
    failed,  // another error (its errno value is given)
};

// Gives `from` the name `to` without ever replacing what is there, both on
// one filesystem: renameat2 with RENAME_NOREPLACE, or link and unlink where
// the filesystem lacks it.
[[nodiscard]] Claim RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                           int& error);

// The same from any filesystem. Across two, `from` is copied to a hidden
// temporary file beside `to`, flushed to the disk and only then linked onto
// `to`, so that the name is never replaced even when another process takes
// it during the copy; `from` is removed once `to` holds it. The new name is
// made durable (the folder is synced).
[[nodiscard]] Claim MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                         int& error);

} // namespace sg::record
