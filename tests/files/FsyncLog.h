#pragma once

#include <filesystem>
#include <vector>

// What the test binary flushed: it defines fsync itself, notes the file or
// folder each call names, then makes the real call.
namespace sg::files::test {

// Forgets the calls noted so far.
void clearFsyncLog();
// The files and folders flushed since the last clear, in order.
[[nodiscard]] std::vector<std::filesystem::path> fsyncLog();

} // namespace sg::files::test
