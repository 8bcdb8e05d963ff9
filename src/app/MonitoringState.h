#pragma once

namespace sg::app {

// Where live monitoring stands: the one answer to "is monitoring on" and to
// "does 时钟1 draw". MonitoringController holds it; the display asks it.
enum class MonitoringState {
    off,           // nothing is drawn: before the first start, after a take stopped or the panel froze it
    starting,      // a restart runs (its settle wait lets other handlers run); the picture rests until it ends
    on,            // 录音1's monitoring capture and the level monitor run; the picture draws
    followingTake, // a take or the panel's capture holds 录音1; the level monitor follows it; the picture draws
};

// What moves it.
enum class MonitoringCommand {
    restartBegins,  // a (re)start of the monitoring capture begins
    restartEnds,    // it has ended
    captureStarted, // 录音1 started a capture of its own (按钮1's take, the panel)
    pictureStops,   // a take stopped or paused, or the panel froze the picture
    pictureResumes, // a take's handler asks for the picture again (a resume, 按钮播放)
};

// The controller's table: the state after `command` in `state`. A restart,
// once begun, ends in `on` whatever happens during its wait.
[[nodiscard]] MonitoringState NextMonitoringState(MonitoringState state, MonitoringCommand command);
// Whether 时钟1 draws in `state`.
[[nodiscard]] bool PictureRuns(MonitoringState state);
[[nodiscard]] const char* MonitoringStateName(MonitoringState state);

} // namespace sg::app
