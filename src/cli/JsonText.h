#pragma once

#include <string>

namespace sg::cli {

// `text` as a JSON string, quotes included; UTF-8 passes through.
[[nodiscard]] std::string jsonString(const std::string& text);

} // namespace sg::cli
