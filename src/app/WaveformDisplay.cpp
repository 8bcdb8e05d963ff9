#include "app/Handlers.h"
#include "app/RecorderWindow.h"

namespace sg::app {

void refreshWaveform(RecorderWindow& window)
{
    (void)window;
}

}  // namespace sg::app
