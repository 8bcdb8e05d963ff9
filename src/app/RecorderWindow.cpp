#include "app/RecorderWindow.h"

#include "app/Handlers.h"
#include "app/Layout.h"

namespace sg::app {

RecorderWindow::RecorderWindow(audio::WaveInSystem& input, audio::SoundPlayer& sounds)
    : input_(input), sounds_(sounds), form_(createMainForm()), recorder2_(input),
      converter1_(QStringLiteral("音频转换1")), volume_(QStringLiteral("系统音量1")),
      mediaPlayer_(QStringLiteral("媒体播放1")), levelMonitor_(input), recorder_(input),
      converter2_(QStringLiteral("音频转换2")), state_(recorder_)
{
    installMonitoring(*this);
    installRecording(*this);
    installPlayback(*this);
    installPanel(*this);
    inputEvents_ = std::make_unique<InputEvents>(*this);
}

RecorderWindow::~RecorderWindow() = default;

void RecorderWindow::show()
{
    form_->show();
}

} // namespace sg::app
