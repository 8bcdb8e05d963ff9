#include "app/WindowStart.h"

#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/StopSignalNotifier.h"

namespace sg::app {

void prepareWindowStart()
{
    ui::holdStopSignals();
    ui::choosePlatform();
}

} // namespace sg::app
