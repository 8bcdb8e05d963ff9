#pragma once

#include <QString>

namespace sg::shell {

// Creates `folder` with every missing parent. True when the folder exists
// afterwards; otherwise false with the cause in `error` (e.g. "Permission
// denied"), the path not included.
bool createDirectories(const QString& folder, QString* error = nullptr);

// Deletes a file for good (no trash). A path naming a directory, or nothing,
// is left alone and gives false; a symbolic link is removed itself, never
// its target. The cause of a failure goes to `error`, the path not included.
bool deleteFileForGood(const QString& file, QString* error = nullptr);

// True when `file` is missing, or is a regular file (not a link) of the
// user the program runs as: only then may the program read or replace it.
[[nodiscard]] bool isMissingOrOwnFile(const QString& file);

} // namespace sg::shell
