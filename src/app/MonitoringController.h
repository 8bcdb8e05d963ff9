#pragma once

#include "app/MonitoringState.h"

#include <memory>
#include <optional>

class QTimer;

namespace sg::app {

class RecorderWindow;

// Why monitoring is (re)started. The reason decides how much of the restart
// runs; the controller alone decides whether it runs at all.
enum class RestartReason {
    windowCreated, // the first start, once the window is on screen: no settle wait
    periodic,      // the 60th 时钟4 tick since the last (re)start
    inputPicked,   // the input menu moved the window to another input
    inputChanged,  // the server's events: the input in use went, came back or changed
    inputRetry,    // after such an event, a start that found no input is tried again
    takeEnded,     // a take that could not start, or whose input was lost, has ended
};

// The one owner of live monitoring: 录音1's background capture, the level
// monitor 录音音波1 and the display timer 时钟1, the restart counter that
// 时钟4 advances, and whether a restart runs. The created event, 时钟4, the
// input menu, the server's events (InputEvents), the takes of 按钮1 and of
// the panel all ask it; nothing else starts the level monitor or 录音1's
// monitoring capture. It never restarts inside itself, and never under a
// take: a running or paused take keeps 录音1 (only the level monitor follows
// a new input then). UI thread only.
class MonitoringController {
public:
    explicit MonitoringController(RecorderWindow& window) : window_(window) {}
    ~MonitoringController();
    MonitoringController(const MonitoringController&) = delete;
    MonitoringController& operator=(const MonitoringController&) = delete;

    // Starts or restarts monitoring, if it may run now.
    void restart(RestartReason reason);
    // The same from the event loop, once the handler that asks has returned.
    void restartSoon(RestartReason reason);
    // 时钟4 tick: counts, and restarts on the 60th tick.
    void tick();
    // 录音1 started a capture of its own (a take, or the panel's 按钮播放):
    // the level monitor follows it.
    void captureStarted();
    // A take's handlers stop the picture (a stop, a pause, the panel's
    // freeze) or ask for it again; it stays as it is meanwhile.
    void stopPicture() { apply(MonitoringCommand::pictureStops); }
    void resumePicture() { apply(MonitoringCommand::pictureResumes); }
    // The controls' first state, at the window's creation and at every full
    // restart: 标签8 hidden, 按钮3 disabled.
    void showFirstControls();

    [[nodiscard]] MonitoringState state() const { return state_; }
    // True while a restart runs (its 300 ms wait dispatches other events).
    [[nodiscard]] bool running() const { return state_ == MonitoringState::starting; }
    // Whether 时钟1 draws the input now.
    [[nodiscard]] bool pictureRuns() const { return PictureRuns(state_); }
    // 时钟4 ticks since monitoring last (re)started; 1 right after.
    [[nodiscard]] int restartCounter() const { return restartCounter_; }
    // For tests that skip the ticks before a restart.
    void setRestartCounter(int ticks) { restartCounter_ = ticks; }

    static constexpr int kTicksBetweenRestarts = 60;
    static constexpr int kSettleMs = 300;
    // After the window's first start, how often and how long the level
    // monitor is looked at for its first samples.
    static constexpr int kFirstBlockLookMs = 5;
    static constexpr int kFirstBlockLooks = 600;

private:
    // The one step from one state to the next; 时钟1's period shows it.
    void apply(MonitoringCommand command);
    void startCapture();
    void startLevelMonitor();
    void fullRestart();
    void drawFirstBlockWhenIn();

    RecorderWindow& window_;
    int restartCounter_ = 0;
    MonitoringState state_ = MonitoringState::off;
    std::optional<RestartReason> again_;              // asked for while a restart ran
    RestartReason pending_ = RestartReason::periodic; // for restartSoon
    std::unique_ptr<QTimer> soon_;
    std::unique_ptr<QTimer> firstBlock_; // looks for the level monitor's first block
    int firstBlockLooks_ = 0;
};

} // namespace sg::app
