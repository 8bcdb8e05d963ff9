#include "platform/ui/EventLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QStyle>
#include <QTimer>

#include <chrono>
#include <deque>
#include <thread>
#include <utility>

namespace sg::ui {

void waitDispatching(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // A nested loop woken by a timer, not a busy poll; repeated because the
    // loop also ends early when the application is asked to quit.
    for (Clock::time_point now = Clock::now(); now <= deadline; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left) + 1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        if (loop.exec() < 0) {
            // The application is quitting and refuses new loops: just wait.
            std::this_thread::sleep_until(deadline + std::chrono::milliseconds(1));
            return;
        }
    }
}

namespace {

// UI thread only.
int heldDepth = 0; // waitHoldingHandlers calls running

struct HeldEvent {
    std::function<void()> run;
    const void* coalesceKey;
};
std::deque<HeldEvent> heldEvents; // in arrival order

// Runs the held events while nothing holds them; an event that waits
// holding handlers stops the run, and the end of its wait asks again.
void runHeldEvents()
{
    while (!handlersHeld() && !heldEvents.empty()) {
        const HeldEvent event = std::move(heldEvents.front());
        heldEvents.pop_front();
        event.run();
    }
}

// From the event loop, so that the handler that waited finishes first.
void runHeldEventsLater()
{
    if (!heldEvents.empty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), runHeldEvents, Qt::QueuedConnection);
}

// Slices short enough that a finished wait ends within a frame, and that
// the monitoring's opens at the start, each a round trip to a local server
// of well under a millisecond, cost no more than a slice each.
constexpr int kHoldingSliceMs = 1;

} // namespace

bool waitHoldingHandlers(const std::function<bool()>& finished, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    ++heldDepth;
    bool done = finished();
    while (!done && Clock::now() < deadline) {
        waitDispatching(kHoldingSliceMs);
        done = finished();
    }
    if (--heldDepth == 0)
        runHeldEventsLater();
    return done;
}

bool handlersHeld()
{
    return heldDepth > 0;
}

void raiseOrHold(std::function<void()> event, const void* coalesceKey)
{
    // Nor before the events held earlier.
    if (!handlersHeld() && heldEvents.empty()) {
        event();
        return;
    }
    if (coalesceKey) {
        for (const HeldEvent& held : heldEvents)
            if (held.coalesceKey == coalesceKey)
                return;
    }
    heldEvents.push_back({std::move(event), coalesceKey});
    if (!handlersHeld())
        runHeldEventsLater();
}

void setThemedDrawing(int scheme)
{
    // The style the application started with, remembered on first use.
    static const QString startStyle = QApplication::style()->name();
    const QString wanted = (scheme >= 1 && scheme <= 3) ? QStringLiteral("fusion") : startStyle;
    if (QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setStyle(wanted);
}

} // namespace sg::ui
