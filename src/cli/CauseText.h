#pragma once

#include "monitor/InputDiagnosis.h"

#include <string>

namespace sg::cli {

// The terminal's words for a cause the diagnosis found (English, as every
// message of the terminal commands): what is wrong, and what its fix does
// ("" for a cause without one).
[[nodiscard]] std::string causeText(const monitor::Cause& cause);
[[nodiscard]] std::string mendText(const monitor::Cause& cause);

} // namespace sg::cli
