#pragma once

#include <string>

// The number a text begins with, as a counter's value is read.
namespace sg::paths {

// The leading numeric part of `text` (UTF-8), full-width ASCII forms
// (U+FF01..U+FF5E) and the ideographic space read as ASCII: spaces skipped,
// an optional sign, digits with an optional fraction and exponent, read as a
// real and truncated toward zero ("3.9" -> 3, "-7x" -> -7, "1e3" -> 1000).
// 0 when there is none; values beyond the int range are clamped to it.
[[nodiscard]] int textToInteger(const std::string& text);

// `text` (UTF-8) with the full-width forms of printable ASCII and the
// ideographic space turned into ASCII; everything else unchanged.
[[nodiscard]] std::string fullWidthToAscii(const std::string& text);

} // namespace sg::paths
