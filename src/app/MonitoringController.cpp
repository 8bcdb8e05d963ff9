// Live monitoring: from the moment the window exists 录音1 captures in a
// small format and the level monitor keeps the latest input block, so that
// 时钟1 can draw it; every 60 ticks of 时钟4, and whenever the input changes,
// both are started afresh.
#include "app/MonitoringController.h"

#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/NumberText.h"
#include "platform/shell/PrivateProfile.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/ui/EventLoop.h"
#include "record/WaveRecord.h"

#include <QPointer>
#include <QTimer>

#include <limits>
#include <utility>

namespace sg::app {

namespace {

// The monitoring format: 1 channel, 8000 samples per second, 8 bits.
constexpr int kMonitorChannels = 1;
constexpr int kMonitorRate = 8000;
constexpr int kMonitorBits = 8;

} // namespace

MonitoringController::~MonitoringController() = default;

void MonitoringController::restart(RestartReason reason)
{
    // A 时钟4 tick or an input event dispatched during the settle wait must
    // not start another restart inside this one; a new input is taken over
    // once it has ended.
    if (running()) {
        if (reason == RestartReason::inputPicked || reason == RestartReason::inputChanged)
            again_ = reason;
        return;
    }
    // Restarting would drop the take of a running or paused recording: the
    // periodic restart waits for the first tick after it ended. The take
    // keeps its stream; the level monitor follows a new input at once.
    if (window_.state().takeInProgress()) {
        if (reason == RestartReason::inputPicked || reason == RestartReason::inputChanged)
            startLevelMonitor();
        return;
    }
    apply(MonitoringCommand::restartBegins);
    switch (reason) {
    case RestartReason::windowCreated: startCapture(); break;
    case RestartReason::inputPicked: // at once: the user waits for it
        (void)window_.recorder().StopRecording();
        startCapture();
        break;
    case RestartReason::periodic:
    case RestartReason::inputChanged:
    case RestartReason::inputRetry:
    case RestartReason::takeEnded:
        (void)window_.recorder().StopRecording();
        fullRestart();
        break;
    }
    restartCounter_ = 1;
    apply(MonitoringCommand::restartEnds);
    if (reason == RestartReason::windowCreated)
        drawFirstBlockWhenIn();
    if (const auto again = std::exchange(again_, std::nullopt))
        restartSoon(*again);
}

void MonitoringController::restartSoon(RestartReason reason)
{
    pending_ = reason;
    if (!soon_) {
        soon_ = std::make_unique<QTimer>();
        soon_->setSingleShot(true);
        // Not inside a handler that waits on the sound server: after it.
        QObject::connect(soon_.get(), &QTimer::timeout, [this] {
            ui::raiseOrHold(
                [this, alive = QPointer<QTimer>(soon_.get())] {
                    if (alive) // the window may have gone meanwhile
                        restart(pending_);
                },
                this);
        });
    }
    soon_->start(0);
}

void MonitoringController::drawFirstBlockWhenIn()
{
    // The first picture is drawn when the first part of a block is in (the
    // samples the waveform's columns show), not at the next tick of 时钟1 up
    // to 100 ms later; the same picture that tick draws. The level monitor's
    // stream, opened ahead, may have brought it with the start: then it is
    // drawn now, before the window's first frame is painted.
    firstBlockLooks_ = 0;
    if (window_.levelMonitor().PartsStored() > 0 && pictureRuns()) {
        drawInput(window_);
        return;
    }
    if (!firstBlock_) {
        firstBlock_ = std::make_unique<QTimer>();
        firstBlock_->setInterval(kFirstBlockLookMs);
        QObject::connect(firstBlock_.get(), &QTimer::timeout, [this] {
            const bool in = window_.levelMonitor().PartsStored() > 0;
            if (!in && ++firstBlockLooks_ < kFirstBlockLooks)
                return;
            firstBlock_->stop();
            if (in && pictureRuns())
                ui::raiseOrHold(
                    [this, alive = QPointer<QTimer>(firstBlock_.get())] {
                        if (alive) // the window may have gone meanwhile
                            drawInput(window_);
                    },
                    firstBlock_.get());
        });
    }
    firstBlock_->start();
}

void MonitoringController::tick()
{
    // The picture rests after a take, but the readout keeps following the
    // input: it would otherwise say "no input" until the restart.
    if (!pictureRuns())
        updateLevelReadout(window_);
    if (restartCounter_ < std::numeric_limits<int>::max())
        ++restartCounter_;
    // An input that comes or goes is followed by InputEvents, not here.
    if (restartCounter_ > kTicksBetweenRestarts)
        restart(RestartReason::periodic);
}

void MonitoringController::captureStarted()
{
    startLevelMonitor();
    apply(MonitoringCommand::captureStarted);
}

void MonitoringController::apply(MonitoringCommand command)
{
    state_ = NextMonitoringState(state_, command);
    window_.form().setPeriod(control::kTimer1, pictureRuns() ? kDisplayPeriodMs : 0);
}

void MonitoringController::showFirstControls()
{
    window_.form().setVisible(control::kLabel8, false);
    window_.form().setDisabled(control::kButton3, true);
}

void MonitoringController::startCapture()
{
    window_.inputEvents().monitoringStarting();
    // The level monitor first: what its stream holds from before (opened
    // ahead, EarlyStreams) reaches its store while 录音1's capture opens.
    startLevelMonitor();
    record::WaveRecord& recorder = window_.recorder();
    (void)recorder.SetRecordFormat(kMonitorChannels, kMonitorRate, kMonitorBits);
    window_.state().monitoringStarts();
    (void)recorder.StartRecording();
}

void MonitoringController::startLevelMonitor()
{
    (void)window_.levelMonitor().Start();
}

void MonitoringController::fullRestart()
{
    showFirstControls();
    // The fixed counter file, which nothing writes, and not Record.ini: that
    // is the window's documented behaviour, and it costs no take, because
    // 按钮1 loads the counter from Record.ini at every start and a save
    // skips the numbers already on disk.
    const QString counterText =
        shell::readProfileString(shell::fixedCounterFile(), control::kCounterSection, control::kCounterKey);
    window_.state().takeCounter = shell::textToInteger(counterText);
    ui::setThemedDrawing(1);
    startCapture();
    // Other handlers (ticks, clicks) run during this wait.
    ui::waitDispatching(kSettleMs);
}

} // namespace sg::app
