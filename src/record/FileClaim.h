#pragma once

#include "platform/files/DurableFile.h"

#include <filesystem>

namespace sg::record {

// What came of giving a file a name, and the rename that never replaces
// (files/DurableFile.h), as the take files use them.
using files::Claim;
using files::RenameWithoutReplacing;

// The same from any filesystem. Across two, `from` is copied to a hidden
// temporary file beside `to`, flushed to the disk and only then linked onto
// `to`, so that the name is never replaced even when another process takes
// it during the copy; `from` is removed once `to` holds it. The new name is
// made durable (the folder is synced).
[[nodiscard]] Claim MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                         int& error);

} // namespace sg::record
