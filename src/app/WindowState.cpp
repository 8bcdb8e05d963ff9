#include "app/WindowState.h"

#include "record/WaveRecord.h"

namespace sg::app {

void WindowState::monitoringStarted(bool started)
{
    use_ = RecorderUse::monitoring;
    monitoringUnavailable_ = !started;
}

void WindowState::buttonTakeEnds()
{
    if (use_ == RecorderUse::buttonTake)
        use_ = RecorderUse::monitoring;
}

void WindowState::panelTakeStarted(bool started)
{
    // 按钮1's take is never handed over to the panel.
    if (use_ == RecorderUse::buttonTake)
        return;
    use_ = started ? RecorderUse::panelTake : RecorderUse::monitoring;
}

bool WindowState::recorderRunning() const
{
    // The one place that asks 录音1 whether it captures (recording or
    // paused): whether a buffer is still out with the device, so a capture
    // that ended by itself (a lost input) counts as ended.
    return recorder_.IsRecording();
}

} // namespace sg::app
