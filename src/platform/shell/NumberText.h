#pragma once

#include <QString>

namespace sg::shell {

// Plain signed decimal: no leading zeros, no spaces, '-' for negatives.
[[nodiscard]] QString integerToText(qint64 value);

// Full-width forms of printable ASCII (U+FF01..U+FF5E) and the ideographic
// space (U+3000) turned into their ASCII forms; everything else unchanged.
[[nodiscard]] QString fullWidthToAscii(const QString& text);

// The leading numeric part of `text`, after fullWidthToAscii: spaces skipped,
// an optional sign, digits with an optional fraction and exponent, read as a
// real and truncated toward zero ("3.9" -> 3, "-7x" -> -7, "1e3" -> 1000).
// 0 when there is none; values beyond the int range are clamped to it.
[[nodiscard]] int textToInteger(const QString& text);

} // namespace sg::shell
