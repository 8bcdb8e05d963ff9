#pragma once

#include "record/TakeFailure.h"

#include <string>

namespace sg::cli {

// A failed file call by its errno value (or WaveFileError::kInvalidFile).
[[nodiscard]] std::string systemErrorText(int code);
// Why the input device failed ("the audio server is not reachable", ...).
[[nodiscard]] const char* portErrorText(audio::PortError error);

// The terminal's words for a take's failure (English, as every message of
// the terminal commands).
[[nodiscard]] std::string failureText(const record::TakeFailure& failure);

} // namespace sg::cli
