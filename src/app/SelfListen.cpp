// Hearing yourself from the window: the entry of the input menu and what a
// pick of it does. The audio platform plays and refuses; this only asks.
#include "app/SelfListen.h"

#include "app/ControlNames.h"
#include "app/RecorderWindow.h"
#include "platform/audio/InputServerState.h"
#include "platform/audio/ListenRoute.h"
#include "platform/audio/SelfListening.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/shell/MediaPlay.h"
#include "platform/shell/MessageBox.h"

#include <QCoreApplication>

#include <optional>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct SelfListenWords {
    // Gives tr() the context SelfListen, the same context the QT_TRANSLATE_NOOP texts below are
    // marked with.
    Q_DECLARE_TR_FUNCTIONS(SelfListen)
};

constexpr const char* kListenText = QT_TRANSLATE_NOOP("SelfListen", "监听（请戴耳机）");
constexpr const char* kFeedbackReason = QT_TRANSLATE_NOOP("SelfListen", "（不可用：输入听得到默认输出，会形成回授）");

// Answers nothing when the input has no server control or the server reports no state. Otherwise
// the route is worked out from that state and the input's device 0.
std::optional<audio::ListenRoute> routeNow(RecorderWindow& window)
{
    audio::ServerInputControl* control = window.input().serverInput();
    const std::optional<audio::InputServerState> state = control ? control->state() : std::nullopt;
    if (!state)
        return std::nullopt;
    return audio::listenRoute(*state, window.input().deviceId(0));
}

} // namespace

// No entry when the input cannot self-listen. An unknown route, or a feedback route while nothing
// listens, gives the entry with both middle flags false. A usable route gives the running state
// and true.
std::optional<ui::MenuEntry> selfListenEntry(RecorderWindow& window)
{
    if (!window.input().selfListening())
        return std::nullopt;
    InputTester& tester = window.tester();
    const bool playing = tester.listening && tester.listening->running();
    const std::optional<audio::ListenRoute> route = routeNow(window);
    if (!route || !route->known)
        return ui::MenuEntry{SelfListenWords::tr(kListenText), false, false, true};
    // While listening runs, feedback does not block the entry, so the pick that stops it stays
    // open: toggleSelfListen stops first, whatever the route.
    if (route->feedback && !playing)
        return ui::MenuEntry{SelfListenWords::tr(kListenText) + SelfListenWords::tr(kFeedbackReason), false, false,
                             true};
    return ui::MenuEntry{SelfListenWords::tr(kListenText), playing, true, true};
}

// Listening is held while a sound or the media player plays. hold() is called only when that
// differs from listeningHeld, which is left false when nothing listens.
void followPlayback(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    const bool playing = tester.listening && (window.sounds().playing() || window.mediaPlayer().IsPlaying());
    if (tester.listening && playing != tester.listeningHeld)
        tester.listening->hold(playing);
    tester.listeningHeld = playing;
}

void toggleSelfListen(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    if (tester.listening) {
        tester.listening->stop();
        tester.listening = nullptr;
        tester.listeningHeld = false;
        return;
    }
    audio::SelfListening* listening = window.input().selfListening();
    const std::optional<audio::ListenRoute> route = routeNow(window);
    if (!listening || !route || route->feedback)
        return;
    // The speaker warning comes once per tester, and it does not stop the start.
    if (route->speaker && !tester.speakerWarned) {
        tester.speakerWarned = true;
        shell::showMessageBox(SelfListenWords::tr("默认输出“%1”是扬声器：麦克风会听到自己的声音。\n请戴耳机监听。")
                                  .arg(QString::fromStdString(route->output)),
                              control::messageTitle(), shell::MessageIcon::warning);
    }
    // Only a start that succeeds is kept. followPlayback then holds it at once if playback is
    // already running.
    if (listening->start(window.input().deviceId(0)) == audio::ListenStart::started) {
        tester.listening = listening;
        followPlayback(window);
    }
}

} // namespace sg::app
