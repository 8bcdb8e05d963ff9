#include "app/InputEvents.h"

#include "app/ControlNames.h"
#include "app/FailureText.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/audio/ServerWait.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/EventLoop.h"
#include "record/WaveRecord.h"

#include <QCoreApplication>

#include <thread>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct InputEventsWords {
    Q_DECLARE_TR_FUNCTIONS(InputEvents)
};

constexpr const char* kLostTakeStatus = QT_TRANSLATE_NOOP("InputEvents", "输入设备已断开");
constexpr const char* kLostTakeMessage =
    QT_TRANSLATE_NOOP("InputEvents", "录音的输入设备已断开（%1）。\n已录下的声音会在停止录音时保存。");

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
    if (!timer_.isActive()) // from the first monitoring start on
        timer_.start(kCheckPeriodMs);
}

void InputEvents::check()
{
    // Not inside a handler that waits on the server, nor inside a restart.
    MonitoringController& monitoring = window_.monitoring();
    if (ui::handlersHeld() || monitoring.running())
        return;
    const WindowState& state = window_.state();
    const bool lost = window_.recorder().State() == record::RecordState::InputLost;
    const bool lostNow = lost && !lossHandled_;
    lossHandled_ = lost; // a new capture (monitoring or a take) is watched afresh
    const std::uint64_t generation = events_ ? events_->generation() : seenGeneration_;
    const bool changed = generation != seenGeneration_;
    seenGeneration_ = generation;

    if (state.takeInProgress()) {
        if (lostNow)
            reportLostTakeSoon(); // the take itself is saved at the stop click, as always
        else if (changed && lost)
            monitoring.restart(RestartReason::inputChanged); // the server is back: the level monitor runs again
        return;
    }
    const bool moved = changed && window_.input().deviceId(0) != monitoredId_;
    if (changed)
        retriesLeft_ = kRetriesAfterEvent;
    if (lostNow || moved) {
        monitoring.restart(RestartReason::inputChanged);
    } else if (state.monitoringUnavailable() && retriesLeft_ > 0) {
        --retriesLeft_;
        monitoring.restart(RestartReason::inputRetry);
    }
}

void InputEvents::reportLostTakeSoon()
{
    window_.form().setCaption(control::kStatusLabel, InputEventsWords::tr(kLostTakeStatus));
    // From the event loop, not inside this check: a timer never runs its
    // handler again while that handler waits, and the checks must go on
    // while the box is open, so the level monitor follows a returning input.
    QMetaObject::invokeMethod(
        &timer_,
        [this] {
            if (window_.state().takeInProgress()) // not once the take has been stopped and saved
                reportLostTake();
        },
        Qt::QueuedConnection);
}

void InputEvents::reportLostTake()
{
    const QString cause = portErrorText(window_.recorder().Health());
    shell::showMessageBox(InputEventsWords::tr(kLostTakeMessage).arg(cause), control::messageTitle(),
                          shell::MessageIcon::warning);
}

} // namespace sg::app
