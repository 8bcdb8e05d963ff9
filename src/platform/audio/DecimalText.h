#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace sg::audio {

// A finite number written in plain decimal ("440", "1.5", "2e-3"); nullopt
// for anything else the C library's strtod would also take: hexadecimal,
// infinity, a leading '+' or spaces. Lengths and frequencies of the command
// line are read with it alike.
[[nodiscard]] inline std::optional<double> parseDecimal(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || failure != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace sg::audio
