#pragma once

#include "ExitCodes.h"

#include <functional>

namespace sg::cli {

// Runs `body` and returns its exit code. An exception that escapes it, a
// thread or a noexcept function ends the program with one line on stderr
// and exit code kExitInternal (70) instead of an abort.
[[nodiscard]] int runWithLastResort(const std::function<int()>& body);

} // namespace sg::cli
