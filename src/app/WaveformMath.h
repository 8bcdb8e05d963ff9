#pragma once

#include <optional>

namespace sg::app {

// The arithmetic of the waveform picture, apart from any canvas so that it
// can be checked value by value. All divisions truncate toward zero.

// The row of the centre line on a canvas `canvasHeight` pixels high.
[[nodiscard]] int waveformCentreRow(int canvasHeight);

// The rectangle a sample's bar is drawn with, as the two row corners handed
// to the canvas: the canvas fills rows `top` to `bottom` - 1.
struct WaveformBar {
    int top = 0;
    int bottom = 0;
    friend bool operator==(const WaveformBar&, const WaveformBar&) = default;
};

// The bar of one input sample on a canvas `canvasHeight` pixels high, or
// none. Only samples well below zero draw: the sample is scaled by 20 per
// centre-row step and must reach beyond the canvas height; the bar's
// half-height is that scaled value over the centre row. With 152 rows a
// sample draws exactly when it is -608 or less. A canvas under 2 rows has
// no centre row to scale by and draws no bars.
[[nodiscard]] std::optional<WaveformBar> waveformBar(int sample, int canvasHeight);

} // namespace sg::app
