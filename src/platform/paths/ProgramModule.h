#pragma once

#include <filesystem>
#include <string>

namespace sg::paths {

// The address of `symbol` in the module `relative` to the running program's
// folder (besideThisProgram), loaded on first use and never unloaded: what
// it made may live until the program ends. Null, with `error` saying why,
// when the module cannot be loaded or lacks the symbol.
[[nodiscard]] void* symbolOfModule(const std::filesystem::path& relative, const char* symbol, std::string& error);

} // namespace sg::paths
