#include "WindowStart.h"

#include "monitor/WaveInForm.h"
#include "platform/audio/EarlyStreams.h"
#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/StopSignals.h"

namespace sg::entry {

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
        // The level monitor's stream, for monitoring's first start to take
        // over: the first bars are drawn from it. 录音1's capture is not
        // drawn, and opening it too slowed the window's map as much as it
        // gave (PERFORMANCE.md).
        input.openAhead(0, {monitor::WaveInForm::kFormat});
    });
}

} // namespace sg::entry
