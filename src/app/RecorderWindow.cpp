#include "app/RecorderWindow.h"

#include "app/Handlers.h"
#include "app/Layout.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/InertComponents.h"
#include "platform/shell/MediaPlay.h"
#include "record/WaveRecord.h"

namespace sg::app {

RecorderWindow::RecorderWindow(audio::WaveInSystem& input, audio::SoundPlayer& sounds)
    : input_(input), sounds_(sounds), form_(createMainForm())
{
    ui::Form& f = *form_;
    // The components, under their layout names. 录音2 and the volume and
    // converter components are placed but never used.
    f.attach(QStringLiteral("录音2"), std::make_unique<record::WaveRecord>(input));
    f.attach(QStringLiteral("音频转换1"), std::make_unique<shell::AudioConvert>(QStringLiteral("音频转换1")));
    f.attach(QStringLiteral("系统音量1"), std::make_unique<shell::SysVolume>(QStringLiteral("系统音量1")));
    f.attach(QStringLiteral("媒体播放1"), std::make_unique<shell::MediaPlay>(QStringLiteral("媒体播放1")));
    f.attach(QStringLiteral("录音音波1"), std::make_unique<monitor::WaveInForm>(input));
    f.attach(QStringLiteral("录音1"), std::make_unique<record::WaveRecord>(input));
    f.attach(QStringLiteral("音频转换2"), std::make_unique<shell::AudioConvert>(QStringLiteral("音频转换2")));

    installMonitoring(*this);
    installRecording(*this);
    installPlayback(*this);
    installPanel(*this);
}

RecorderWindow::~RecorderWindow() = default;

void RecorderWindow::show()
{
    form_->show();
}

record::WaveRecord& RecorderWindow::recorder()
{
    return *form_->component<record::WaveRecord>(QStringLiteral("录音1"));
}

monitor::WaveInForm& RecorderWindow::levelMonitor()
{
    return *form_->component<monitor::WaveInForm>(QStringLiteral("录音音波1"));
}

shell::MediaPlay& RecorderWindow::mediaPlayer()
{
    return *form_->component<shell::MediaPlay>(QStringLiteral("媒体播放1"));
}

} // namespace sg::app
