/*
 * Converts the packed red-low colour to and from QColor, taking kDefaultColour from the current
 * palette.
 */
#include "platform/ui/Colour.h"

#include <QGuiApplication>
#include <QPalette>

namespace sg::ui {

QColor toQColor(Colour colour)
{
    if (colour == kDefaultColour)
        return QGuiApplication::palette().color(QPalette::Button);
    // rgb(255, 128, 0) is 0x0080FF here: red 255, green 128, blue 0.
    return QColor(colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu);
}

Colour fromQColor(const QColor& colour)
{
    return rgb(colour.red(), colour.green(), colour.blue());
}

} // namespace sg::ui
