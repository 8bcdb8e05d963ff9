// What a mixer calls the window's streams: each by its purpose, in the
// window's language.
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "platform/audio/PcmFormat.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/audio/StreamNames.h"

#include <QCoreApplication>

namespace sg::app {

namespace {

std::string word(const char* text)
{
    return QCoreApplication::translate("StreamNames", text).toStdString();
}

} // namespace

void nameStreams(RecorderWindow& window)
{
    audio::StreamNames names;
    names.capture = word(QT_TRANSLATE_NOOP("StreamNames", "监测输入"));
    names.take = word(QT_TRANSLATE_NOOP("StreamNames", "录音"));
    names.peakOf = word(QT_TRANSLATE_NOOP("StreamNames", "“%1”的电平"));
    names.hearYourself = word(QT_TRANSLATE_NOOP("StreamNames", "监听"));
    names.playback = word(QT_TRANSLATE_NOOP("StreamNames", "播放录音"));
    // The window's monitoring captures in formats of their own; a take in this one.
    names.isTake = [](const audio::PcmFormat& format) { return format == audio::kTakeFormat; };
    window.input().setStreamNames(names);
    window.sounds().setStreamNames(names);
}

} // namespace sg::app
