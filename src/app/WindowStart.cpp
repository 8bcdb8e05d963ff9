#include "app/WindowStart.h"

#include "app/MonitoringFormat.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/EarlyStreams.h"
#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/StopSignalNotifier.h"

namespace sg::app {

void prepareWindowStart()
{
    ui::holdStopSignals();
    ui::choosePlatform();
}

std::jthread beginServerConnection(audio::EarlyStreams& input)
{
    return std::jthread([&input] {
        // The server's events are what the window follows first (InputEvents);
        // asking for them loads the library and connects without waiting.
        if (!input.deviceEvents())
            return; // no sound server: nothing takes long to start
        // Monitoring's two streams, the level monitor's first (the bars are
        // drawn from it), for monitoring's first start to take over.
        input.openAhead(0, {monitor::WaveInForm::kFormat, kMonitoringCaptureFormat});
    });
}

} // namespace sg::app
