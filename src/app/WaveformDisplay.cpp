// The waveform picture: the latest block of the level monitor as bars about a
// centre line, drawn on the hidden 画板 and copied in one go onto the visible
// 画板1.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "app/WaveformMath.h"
#include "monitor/WaveInForm.h"
#include "record/WaveRecord.h"

#include <algorithm>
#include <cstdint>

namespace sg::app {

namespace {

const QString kDrawing = QStringLiteral("画板"); // hidden canvas in 分组框2

} // namespace

void refreshWaveform(RecorderWindow& window)
{
    ui::Form& form = window.form();
    // Looked up once, not once per column: this runs ten times a second.
    ui::Canvas* const drawing = form.canvas(kDrawing);
    if (!drawing)
        return;
    const int width = form.width(kDrawing);
    const int height = form.height(kDrawing);
    drawing->clear();
    const int centre = waveformCentreRow(height);
    drawing->drawLine(0, centre, width, centre);

    if (window.recorder().IsRecording()) {
        monitor::WaveInForm& monitor = window.levelMonitor();
        // Column i shows sample i; columns past the monitor's block have no
        // sample and stay empty, and column 0 never gets one.
        const int lastColumn = std::min(width, monitor.GetSampleCount());
        std::int16_t sample = 0;
        for (int column = 1; column <= lastColumn; ++column) {
            (void)monitor.GetSample(sample, column); // a refused read keeps the previous sample
            if (const auto bar = waveformBar(sample, height))
                drawing->drawRectangle(column, bar->bottom, column + 1, bar->top);
        }
    }

    // Repaints only the rows that changed, nothing when the picture is the same.
    if (ui::Canvas* const shown = form.canvas(control::kCanvas1))
        drawing->copyTo(*shown);
}

} // namespace sg::app
