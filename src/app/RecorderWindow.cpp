#include "app/RecorderWindow.h"

#include "app/Handlers.h"
#include "app/Layout.h"
#include "platform/ui/StopSignalNotifier.h"

#include <QCoreApplication>

namespace sg::app {

RecorderWindow::RecorderWindow(audio::WaveInSystem& input, audio::SoundPlayer& sounds,
                               std::optional<std::string> deviceOverride)
    : sounds_(sounds), tester_(std::make_unique<InputTester>(input)), form_(createMainForm()),
      recorder2_(tester_->selected), converter1_(QStringLiteral("音频转换1")), volume_(QStringLiteral("系统音量1")),
      mediaPlayer_(QStringLiteral("媒体播放1")), levelMonitor_(tester_->selected), recorder_(tester_->selected),
      converter2_(QStringLiteral("音频转换2")), state_(recorder_), monitoring_(*this)
{
    selectStartInput(*tester_, deviceOverride);
    nameStreams(*this);
    installMonitoring(*this);
    installInputMenu(*this);
    installLevelReadout(*this);
    installRecording(*this);
    installPlayback(*this);
    installPanel(*this);
    installClosing(*this);
    inputEvents_ = std::make_unique<InputEvents>(*this);
}

RecorderWindow::~RecorderWindow() = default;

void RecorderWindow::show()
{
    // The window and its first frame come first; what the frame does not
    // need waits until it is on screen: the streams the monitoring opens
    // (and their waits on the server), then the look at the spool folders.
    form_->show();
    monitoring_.restart(RestartReason::windowCreated);
    recoverLeftTakes(*this);
    // A stop signal read while the window was starting found no running
    // application loop to end: the one about to run ends at once.
    if (stopSignals_ && stopSignals_->received()) {
        form_->window()->close();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void RecorderWindow::setStopSignals(std::unique_ptr<ui::StopSignalNotifier> notifier)
{
    stopSignals_ = std::move(notifier);
}

} // namespace sg::app
