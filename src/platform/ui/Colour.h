#pragma once

#include <QColor>

#include <cstdint>

namespace sg::ui {

// A colour as the layout and the handlers write it: red in the lowest byte,
// then green, then blue. kDefaultColour stands for the button-face colour of
// the current palette.
using Colour = std::uint32_t;

inline constexpr Colour kDefaultColour = 0xFF000000u;

constexpr Colour rgb(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

inline constexpr Colour kBlack = rgb(0, 0, 0);
inline constexpr Colour kWhite = rgb(255, 255, 255);
inline constexpr Colour kRed = rgb(255, 0, 0);
inline constexpr Colour kGreen = rgb(0, 255, 0);
inline constexpr Colour kBlue = rgb(0, 0, 255);

// The QColor of `colour`; the default colour becomes the palette's button face.
QColor toQColor(Colour colour);

// The inverse of toQColor for opaque colours (alpha is dropped).
Colour fromQColor(const QColor& colour);

} // namespace sg::ui
