#pragma once

#include "record/TakeFailure.h"

#include <string>

namespace sg::cli {

// The terminal's words for a take's failure (English, as every message of
// the terminal commands).
[[nodiscard]] std::string failureText(const record::TakeFailure& failure);

} // namespace sg::cli
