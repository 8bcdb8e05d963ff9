// Playback of the last recording with 按钮4 (按钮5's handler stops it) and
// the recordings folder shown by 按钮6.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/PathText.h"
#include "app/RecorderWindow.h"
#include "app/SelfListen.h"
#include "app/TakeCounter.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/shell/OpenFolder.h"

#include <QCoreApplication>

#include <filesystem>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct PlaybackWords {
    Q_DECLARE_TR_FUNCTIONS(Playback)
};

constexpr const char* kPlayCaption = QT_TRANSLATE_NOOP("Playback", "播放录音");
constexpr const char* kStopPlayCaption = QT_TRANSLATE_NOOP("Playback", "停录播放");
constexpr const char* kPlayingStatus = QT_TRANSLATE_NOOP("Playback", "正在播放中.....");
constexpr const char* kStoppedStatus = QT_TRANSLATE_NOOP("Playback", "停止播放.....");

// 按钮5 clicked (hidden; 按钮4 runs it): stop every sound.
void onButton5Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(control::kStatusLabel, PlaybackWords::tr(kStoppedStatus));
    window.sounds().stopAll();
    form.setDisabled(control::kButton4, false);
    form.setDisabled(control::kButton1, false);
    form.setDisabled(control::kButton6, false);
    form.setDisabled(control::kButton3, false);
    form.setCaption(control::kStatusLabel, control::readyStatus());
}

// 按钮4 clicked: plays, or stops what it plays (its caption shows which). The last
// recording is the take counter's text as stored, not read as a number.
void onButton4Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    bool& playing = window.state().playing;
    if (playing) {
        playing = false;
        form.setCaption(control::kButton4, PlaybackWords::tr(kPlayCaption));
        onButton5Clicked(window);
        return;
    }
    playing = true;
    form.setCaption(control::kButton4, PlaybackWords::tr(kStopPlayCaption));
    form.setCaption(control::kStatusLabel, PlaybackWords::tr(kPlayingStatus));
    const QString path = takeFile(readTakeCounterText());
    window.sounds().stopAll();
    (void)window.sounds().play(toPath(path));
    followPlayback(window);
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
    form.on(control::kButton4, ui::Event::Clicked, [&window] { onButton4Clicked(window); });
    form.on(control::kButton5, ui::Event::Clicked, [&window] { onButton5Clicked(window); });
    form.on(control::kButton6, ui::Event::Clicked, [] { onButton6Clicked(); });
}

} // namespace sg::app
