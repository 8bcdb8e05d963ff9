// The handlers of live monitoring: the window's first frame starts it, 时钟1 draws
// the input every 100 ms and 时钟4 counts towards the next restart. What
// runs is the monitoring controller's to decide (MonitoringController.cpp).
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/MonitoringController.h"
#include "app/RecorderWindow.h"

namespace sg::app {

namespace {

const QString kRestartTimer = QStringLiteral("时钟4");

} // namespace

void drawInput(RecorderWindow& window)
{
    refreshWaveform(window);
    updateLevelReadout(window);
}

void installMonitoring(RecorderWindow& window)
{
    ui::Form& form = window.form();
    // The created event gives the controls their first state; monitoring
    // starts once the window shows its first frame (RecorderWindow::show).
    form.onCreated([&window] { window.monitoring().showFirstControls(); });
    // A tick held while a handler waited may come after the picture stopped.
    form.on(control::kTimer1, ui::Event::Tick, [&window] {
        if (window.monitoring().pictureRuns())
            drawInput(window);
    });
    form.on(kRestartTimer, ui::Event::Tick, [&window] { window.monitoring().tick(); });
}

} // namespace sg::app
