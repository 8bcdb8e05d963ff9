/*
 * Integer arithmetic of the waveform picture; every bar is symmetric about the centre row.
 */
#include "app/WaveformMath.h"

namespace sg::app {

int waveformCentreRow(int canvasHeight)
{
    return canvasHeight / 2;
}

std::optional<WaveformBar> waveformBar(int sample, int canvasHeight)
{
    const int centre = waveformCentreRow(canvasHeight);
    if (centre <= 0)
        return std::nullopt;
    const int steps = sample / centre;
    const int scaled = 20 * steps;
    if (scaled >= 0)
        return std::nullopt;
    const int reach = -scaled;
    if (reach <= canvasHeight)
        return std::nullopt;
    // With 152 rows a sample of -608 gives steps -8, reach 160 and half-height 2, so the bar spans
    // rows 74 to 78.
    const int halfHeight = reach / centre;
    return WaveformBar{centre - halfHeight, centre + halfHeight};
}

} // namespace sg::app
