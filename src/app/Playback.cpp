// Playback of the last recording with 按钮4 (按钮5's handler stops it) and
// the recordings folder shown by 按钮6.
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/shell/OpenFolder.h"

#include <filesystem>

namespace sg::app {

namespace {

const QString kRecordButton = QStringLiteral("按钮1");
const QString kStopButton = QStringLiteral("按钮3");
const QString kPlayButton = QStringLiteral("按钮4");
const QString kStopPlayButton = QStringLiteral("按钮5");
const QString kFolderButton = QStringLiteral("按钮6");
const QString kStatusLabel = QStringLiteral("透明标签2");

const QString kPlayCaption = QStringLiteral("播放录音");
const QString kStopPlayCaption = QStringLiteral("停录播放");
const QString kPlayingStatus = QStringLiteral("正在播放中.....");
const QString kStoppedStatus = QStringLiteral("停止播放.....");
const QString kReadyStatus = QStringLiteral("准备就绪.....");

// 按钮5 clicked (hidden; 按钮4 runs it): stop every sound.
void onButton5Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(kStatusLabel, kStoppedStatus);
    window.sounds().stopAll();
    form.setDisabled(kPlayButton, false);
    form.setDisabled(kRecordButton, false);
    form.setDisabled(kFolderButton, false);
    form.setDisabled(kStopButton, false);
    form.setCaption(kStatusLabel, kReadyStatus);
}

// 按钮4 clicked: its caption tells whether it plays or stops. The last
// recording is the take counter's text as stored, not read as a number.
void onButton4Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    if (form.caption(kPlayButton) != kPlayCaption) {
        form.setCaption(kPlayButton, kPlayCaption);
        onButton5Clicked(window);
        return;
    }
    form.setCaption(kPlayButton, kStopPlayCaption);
    form.setCaption(kStatusLabel, kPlayingStatus);
    const QString path = takeFile(readTakeCounterText());
    window.sounds().stopAll();
    (void)window.sounds().play(std::filesystem::path(path.toStdString()));
}

// 按钮6 clicked: the file manager shows the recordings folder; the folder
// is not created here.
void onButton6Clicked()
{
    (void)shell::openFolder(recordingsFolder());
}

} // namespace

void installPlayback(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.on(kPlayButton, ui::Event::Clicked, [&window] { onButton4Clicked(window); });
    form.on(kStopPlayButton, ui::Event::Clicked, [&window] { onButton5Clicked(window); });
    form.on(kFolderButton, ui::Event::Clicked, [] { onButton6Clicked(); });
}

} // namespace sg::app
