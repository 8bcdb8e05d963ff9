#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace sg::shell {

// The media player component: plays a sound file (wav, mp3, ogg, flac and
// whatever else the media framework decodes) in the background on the
// default audio output. Used on the UI thread only.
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

    [[nodiscard]] bool IsOpen() const { return player_ != nullptr; }
    [[nodiscard]] QString FileName() const { return fileName_; }
    [[nodiscard]] bool IsPlaying() const;

    // True when the system offers at least one audio output device.
    [[nodiscard]] static bool hasAudioOutput();

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_; // after output_: destroyed first
    QString fileName_;
    bool opening_ = false; // Open is waiting for the player's verdict
};

} // namespace sg::shell
