/*
 * Resolves /proc/self/exe to the running program's folder and joins relative to it; on failure the
 * empty base leaves relative as given.
 */
#include "ProgramFolder.h"

#include <system_error>

namespace sg::paths {

std::filesystem::path besideThisProgram(const std::filesystem::path& relative)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path() : self.parent_path()) / relative;
}

} // namespace sg::paths
