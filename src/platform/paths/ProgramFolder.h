#pragma once

#include <filesystem>

namespace sg::paths {

// `relative` taken from the folder of the running program: the programs and
// modules of this package stand in the same places relative to each other in
// the build folder and where they are installed. Relative to the working
// folder when the running program cannot be found.
[[nodiscard]] std::filesystem::path besideThisProgram(const std::filesystem::path& relative);

} // namespace sg::paths
