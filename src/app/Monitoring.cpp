// Live monitoring: from the moment the window exists the recorder captures in
// a small format and the level monitor keeps the latest input block, so that
// 时钟1 can draw it; 时钟4 renews both every 60 seconds.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/NumberText.h"
#include "platform/shell/PrivateProfile.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/ui/EventLoop.h"
#include "record/WaveRecord.h"

#include <limits>

namespace sg::app {

namespace {

const QString kRestartTimer = QStringLiteral("时钟4");

// The monitoring format: 1 channel, 8000 samples per second, 8 bits.
constexpr int kMonitorChannels = 1;
constexpr int kMonitorRate = 8000;
constexpr int kMonitorBits = 8;
constexpr int kTicksBetweenRestarts = 60;
constexpr int kRestartSettleMs = 300;

void startCapture(RecorderWindow& window)
{
    window.inputEvents().monitoringStarting();
    (void)window.recorder().SetRecordFormat(kMonitorChannels, kMonitorRate, kMonitorBits);
    window.state().monitoringStarted(window.recorder().StartRecording());
    (void)window.levelMonitor().Start();
}

// main window created
void onWindowCreated(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setVisible(control::kLabel8, false);
    form.setDisabled(control::kButton3, true);
    startCapture(window);
    form.setPeriod(control::kTimer1, audio::kDisplayPeriodMs);
    window.state().restartCounter = 1;
}

// 时钟1 tick
void onDisplayTimerTick(RecorderWindow& window)
{
    refreshWaveform(window);
    updateLevelReadout(window);
}

// 时钟4 tick
void onRestartTimerTick(RecorderWindow& window)
{
    // The picture rests after a take, but the readout keeps following the
    // input: it would otherwise say "no input" until the restart.
    if (window.form().period(control::kTimer1) <= 0)
        updateLevelReadout(window);
    WindowState& state = window.state();
    if (state.restartCounter < std::numeric_limits<int>::max())
        ++state.restartCounter;
    // An input that comes or goes is followed by InputEvents, not here.
    if (state.restartCounter <= kTicksBetweenRestarts)
        return;
    // A tick dispatched while the restart waits must not start another
    // restart inside it; and restarting would drop the take of a running or
    // paused recording: the restart waits for the first tick after it ended.
    if (!state.restartAllowed())
        return;
    (void)window.recorder().StopRecording();
    restartMonitoring(window);
}

// Marks the restart as running for as long as it lasts.
class RestartScope {
public:
    explicit RestartScope(WindowState& state) : state_(state) { state_.setRestartRunning(true); }
    ~RestartScope() { state_.setRestartRunning(false); }
    RestartScope(const RestartScope&) = delete;
    RestartScope& operator=(const RestartScope&) = delete;

private:
    WindowState& state_;
};

} // namespace

void installMonitoring(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.onCreated([&window] { onWindowCreated(window); });
    form.on(control::kTimer1, ui::Event::Tick, [&window] { onDisplayTimerTick(window); });
    form.on(kRestartTimer, ui::Event::Tick, [&window] { onRestartTimerTick(window); });
}

void restartMonitoring(RecorderWindow& window)
{
    // Never inside itself, and never under a recording: it would take the
    // recorder away and renumber the take.
    if (!window.state().restartAllowed())
        return;
    const RestartScope running(window.state());
    ui::Form& form = window.form();

    form.setVisible(control::kLabel8, false);
    // The fixed counter file, which nothing writes, and not Record.ini: that
    // is the window's documented behaviour, and it costs no take, because
    // 按钮1 loads the counter from Record.ini at every start and a save
    // skips the numbers already on disk.
    const QString counterText =
        shell::readProfileString(shell::fixedCounterFile(), control::kCounterSection, control::kCounterKey);
    window.state().takeCounter = shell::textToInteger(counterText);
    form.setDisabled(control::kButton3, true);
    ui::setThemedDrawing(1);
    startCapture(window);
    // Other handlers (ticks, clicks) run during this wait.
    ui::waitDispatching(kRestartSettleMs);
    form.setPeriod(control::kTimer1, audio::kDisplayPeriodMs);
    window.state().restartCounter = 1;
}

void moveMonitoringInput(RecorderWindow& window)
{
    if (window.state().takeInProgress()) {
        (void)window.levelMonitor().Start();
        return;
    }
    (void)window.recorder().StopRecording();
    startCapture(window);
}

} // namespace sg::app
