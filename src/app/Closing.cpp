// However the window goes (Esc, the close button, Alt+F4, SIGTERM, SIGINT,
// SIGHUP, the end of the desktop session), a 按钮1 take that runs is saved
// first, exactly as its stop click saves it. What the save has to say then
// (an incomplete take) goes to standard error only: no box outlives the
// window.
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "platform/audio/ServerWait.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/StopSignalNotifier.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <memory>

namespace sg::app {

namespace {

void finishTakeAtTheEnd(RecorderWindow& window)
{
    shell::dismissMessageBoxes();
    finishButtonTake(window);
}

} // namespace

void installClosing(RecorderWindow& window)
{
    window.form().onClosing([&window] { finishTakeAtTheEnd(window); });
    // A stop signal closes the window as the close button does; the window
    // is the last one, so the program ends once it has gone. No message box
    // (a recovered take, an incomplete take) may hold that up: the open ones
    // close and later ones only write their text. Nor may a sound server that
    // never answers: its waits, the one running and those of the way out,
    // end within a fraction of the time a session's end allows.
    //
    // The window closes once no handler waits (a take's start on a frozen
    // server), and the program then ends itself: Qt's own end at the last
    // window's close can be refused by a close that came while a handler
    // waited, which left the program running without a window.
    window.setStopSignals(std::make_unique<ui::StopSignalNotifier>([&window](int) {
        audio::endServerWaitsSoon();
        shell::dismissMessageBoxes();
        ui::raiseOrHold(
            [&window] {
                if (window.form().window()->isVisible())
                    window.form().window()->close();
                QCoreApplication::quit();
            },
            &window);
    }));
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
#ifndef QT_NO_SESSIONMANAGER
        QObject::connect(application, &QGuiApplication::commitDataRequest, &window.form(),
                         [&window] { finishButtonTake(window); });
#endif
        QObject::connect(application, &QCoreApplication::aboutToQuit, &window.form(),
                         [&window] { finishTakeAtTheEnd(window); });
    }
}

} // namespace sg::app
