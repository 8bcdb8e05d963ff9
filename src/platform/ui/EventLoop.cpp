#include "platform/ui/EventLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QStyle>
#include <QTimer>

#include <chrono>
#include <thread>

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

int heldDepth = 0; // UI thread only: waitHoldingHandlers calls running

// Slices short enough that a finished wait ends within a frame.
constexpr int kHoldingSliceMs = 5;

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
    --heldDepth;
    return done;
}

bool handlersHeld()
{
    return heldDepth > 0;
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
