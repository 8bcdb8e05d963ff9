/*
 * The WindowState rules that combine the recorded use of 录音1 with 录音1's own recorder state; a
 * button take is left only through buttonTakeEnds or monitoringStarts.
 */
#include "app/WindowState.h"

#include "record/WaveRecord.h"

namespace sg::app {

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

bool WindowState::panelTakeInProgress() const
{
    return use_ == RecorderUse::panelTake && recorder_.IsRecording();
}

bool WindowState::monitoringUnavailable() const
{
    // A failed start only counts as unavailable monitoring while no take has claimed 录音1.
    return use_ == RecorderUse::monitoring && recorder_.State() == record::RecordState::StartFailed;
}

} // namespace sg::app
