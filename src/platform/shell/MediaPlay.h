#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace sg::shell {

class MediaEngine;

// The media player component: plays a sound file (wav, mp3, ogg, flac and
// whatever else the media framework decodes) in the background on the
// default audio output. Used on the UI thread only. The media framework is
// loaded at the first Open (or hasAudioOutput); when it cannot be loaded,
// nothing opens and one warning says why.
class MediaPlay : public QObject {
    Q_OBJECT
public:
    // How long Open waits for the media framework to accept or refuse a file.
    static constexpr std::chrono::milliseconds kOpenTimeout{5000};

    explicit MediaPlay(const QString& name = {}, QObject* parent = nullptr);
    ~MediaPlay() override; // closes the file

    // Closes what was open, then opens `path`. True only when the file exists
    // and the player accepted it. Waits for the player's verdict at most
    // kOpenTimeout, dispatching events but no user input meanwhile; an Open
    // called from an event dispatched during that wait gives false.
    bool Open(const QString& path);
    // Plays from the current position (the start right after Open) and returns
    // at once. False when nothing is open or no audio output device exists.
    bool Play();
    // Stops playback; the next Play starts from the beginning.
    bool Stop();
    // Stops and releases the open file.
    void Close();

    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] QString FileName() const;
    [[nodiscard]] bool IsPlaying() const;

    // True when the system offers at least one audio output device.
    [[nodiscard]] bool hasAudioOutput();

private:
    // Null when the media module cannot be loaded.
    MediaEngine* engine();

    std::unique_ptr<MediaEngine> engine_; // null until the first Open
};

} // namespace sg::shell
