// However the window goes (Esc, the close button, Alt+F4, SIGTERM, SIGINT,
// SIGHUP, the end of the desktop session), a 按钮1 take that runs is saved
// first, exactly as its stop click saves it. What the save has to say then
// (an incomplete take) goes to standard error only: no box outlives the
// window.
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "platform/audio/ServerWait.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/StopSignalNotifier.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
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
    // The program ends once the window has gone, however it went. Qt ends
    // it by itself at the last window's close, but not after a close that
    // was held while a handler waited on the sound server (a take's start on
    // a frozen server): the program then ran on without a window. The quit
    // is queued, so that the close completes first; without a running event
    // loop (the tests' windows) it does nothing.
    window.form().onClosing([&window] {
        finishTakeAtTheEnd(window);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    // A stop signal closes the window as the close button does. No message
    // box (a recovered take, an incomplete take) may hold that up: the open
    // ones close and later ones only write their text. Nor may a sound
    // server that never answers: its waits, the one running and those of the
    // way out, end within a fraction of the time a session's end allows.
    window.setStopSignals(std::make_unique<ui::StopSignalNotifier>([&window](int) {
        audio::endServerWaitsSoon();
        shell::dismissMessageBoxes();
        if (window.form().window()->isVisible())
            window.form().window()->close();
        else
            QCoreApplication::quit();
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
