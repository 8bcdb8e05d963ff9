#include "app/InputEvents.h"

#include "app/ControlNames.h"
#include "app/FailureText.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/audio/ServerWait.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/EventLoop.h"

#include <thread>
#include <utility>

namespace sg::app {

namespace {

const QString kLostTakeStatus = QStringLiteral("输入设备已断开");
const QString kMessageTitle = QStringLiteral("松果麦克风测试 录音机");

} // namespace

InputEvents::InputEvents(RecorderWindow& window) : window_(window), events_(window.input().deviceEvents())
{
    audio::setServerWaiter(std::this_thread::get_id(),
                           [](const std::function<bool()>& finished, std::chrono::milliseconds timeout) {
                               return ui::waitHoldingHandlers(finished, static_cast<int>(timeout.count()));
                           });
    if (events_)
        seenGeneration_ = events_->generation();
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
}

InputEvents::~InputEvents()
{
    audio::setServerWaiter(std::this_thread::get_id(), nullptr);
}

void InputEvents::monitoringStarting()
{
    if (events_)
        seenGeneration_ = events_->generation();
    // From what the events last told: no wait on the server.
    monitoredId_ = window_.input().deviceId(0);
    restartRequested_ = false;
    if (!timer_.isActive()) // from the first monitoring start on
        timer_.start(kCheckPeriodMs);
}

void InputEvents::check()
{
    // Not inside a handler that waits on the server, nor inside a restart.
    WindowState& state = window_.state();
    if (ui::handlersHeld() || state.restartRunning())
        return;
    const bool lost = window_.recorder().Health() != audio::PortError::ok;
    const bool lostNow = lost && !lossHandled_;
    lossHandled_ = lost; // a new capture (monitoring or a take) is watched afresh
    const std::uint64_t generation = events_ ? events_->generation() : seenGeneration_;
    const bool changed = generation != seenGeneration_;
    seenGeneration_ = generation;

    if (state.takeInProgress()) {
        if (lostNow) {
            takeLost_ = true;
            reportLostTake(); // the take itself is saved at the stop click, as always
        } else if (changed && lost) {
            (void)window_.levelMonitor().Start(); // the server is back: the level monitor runs again
        }
        return;
    }
    // A take that lost its input does not leave the display stopped.
    const bool afterLostTake = std::exchange(takeLost_, false);
    const bool moved = changed && window_.input().deviceId(0) != monitoredId_;
    if (changed)
        retriesLeft_ = kRetriesAfterEvent;
    const bool retry = state.monitoringUnavailable() && retriesLeft_ > 0;
    if (retry)
        --retriesLeft_;
    if (restartRequested_ || afterLostTake || lostNow || moved || retry)
        restartMonitoring(window_);
}

void InputEvents::reportLostTake()
{
    ui::Form& form = window_.form();
    form.setCaption(control::kStatusLabel, kLostTakeStatus);
    const QString cause = portErrorText(window_.recorder().Health());
    shell::showMessageBox(QStringLiteral("录音的输入设备已断开（%1）。\n已录下的声音会在停止录音时保存。").arg(cause),
                          kMessageTitle, shell::MessageIcon::warning);
}

} // namespace sg::app
