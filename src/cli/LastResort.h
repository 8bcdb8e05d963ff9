#pragma once

#include <functional>

namespace sg::cli {

// Exit code of an internal error (<sysexits.h> EX_SOFTWARE).
inline constexpr int kExitInternal = 70;

// Runs `body` and returns its exit code. An exception that escapes it, a
// thread or a noexcept function ends the program with one line on stderr
// and exit code 70 instead of an abort.
[[nodiscard]] int runWithLastResort(const std::function<int()>& body);

} // namespace sg::cli
