#include "app/WindowStart.h"

#include "platform/audio/WaveInPort.h"
#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/StopSignalNotifier.h"

namespace sg::app {

void prepareWindowStart()
{
    ui::holdStopSignals();
    ui::choosePlatform();
}

std::jthread beginServerConnection(audio::WaveInSystem& input)
{
    // The server's events are what the window follows first (InputEvents);
    // asking for them loads the library and connects without waiting.
    return std::jthread([&input] { (void)input.deviceEvents(); });
}

} // namespace sg::app
