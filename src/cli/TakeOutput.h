#pragma once

#include "record/TakeSpool.h"

#include <filesystem>
#include <string>

namespace sg::cli {

// Why `path` cannot become the take, before anything is recorded; "" when
// it can. An existing path that is not a regular file is refused even with
// `force`.
[[nodiscard]] std::string cannotCreate(const std::filesystem::path& path, bool force);

// The hidden spool beside `path` that becomes `path` once frames are durable.
[[nodiscard]] std::filesystem::path spoolBeside(const std::filesystem::path& path);

// Gives the spool its final name: `path`, replaced only with `force`; when
// `path` appeared meanwhile (without `force`), the first free NAME-N beside
// it, with `movedAside` set. False with `error` when no name could be taken.
bool placeSpool(record::TakeSpool& spool, const std::filesystem::path& path, bool force, bool& movedAside,
                std::string& error);

// Writes the whole take (durable part and what was kept in memory) to a new
// file in $HOME or $TMPDIR (record::RescueTake); answers its path, or ""
// with `error`.
[[nodiscard]] std::filesystem::path saveToFallback(const record::TakeSpool& spool, std::string& error);

// Recovers the takes that windows which died left in the spool places as
// the window does (record::RecoverNumberedTakes: its next numbered takes in
// the desktop's Record folder, Record.ini moved on) and, beside `path`, the
// hidden spool of an earlier `record` of the same name (as NAME-N beside
// it); says so on stderr.
void recoverLeftSpools(const std::filesystem::path& path);

} // namespace sg::cli
