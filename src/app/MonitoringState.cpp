/*
 * Computes the controller's monitoring state transitions, and from a state derives whether 时钟1
 * draws and a printable name.
 */
#include "app/MonitoringState.h"

namespace sg::app {

MonitoringState NextMonitoringState(MonitoringState state, MonitoringCommand command)
{
    using enum MonitoringState;
    // While starting, every command but restartEnds is dropped: a captureStarted or pictureStops
    // from a handler run during the settle wait leaves starting, so the restart ends in on.
    if (state == starting && command != MonitoringCommand::restartEnds)
        return starting; // the restart under way decides how it ends
    switch (command) {
    case MonitoringCommand::restartBegins: return starting;
    case MonitoringCommand::restartEnds: return state == starting ? on : state;
    case MonitoringCommand::captureStarted: return followingTake;
    case MonitoringCommand::pictureStops: return off;
    // Only on stays on; from off or followingTake, resuming yields followingTake.
    case MonitoringCommand::pictureResumes: return state == on ? on : followingTake;
    }
    return state;
}

bool PictureRuns(MonitoringState state)
{
    return state == MonitoringState::on || state == MonitoringState::followingTake;
}

const char* MonitoringStateName(MonitoringState state)
{
    switch (state) {
    case MonitoringState::off: return "off";
    case MonitoringState::starting: return "starting";
    case MonitoringState::on: return "on";
    case MonitoringState::followingTake: return "followingTake";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

} // namespace sg::app
