#include "app/Handlers.h"
#include "app/RecorderWindow.h"

namespace sg::app {

void installMonitoring(RecorderWindow& window)
{
    (void)window;
}

void restartMonitoring(RecorderWindow& window)
{
    (void)window;
}

}  // namespace sg::app
