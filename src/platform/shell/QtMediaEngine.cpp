// The media module (songguo-mic-media.so): MediaPlay's engine on Qt
// Multimedia, loaded by MediaPlay at its first use.
#include "MediaEngine.h"
#include "MediaPlay.h"

#include <QAudioDevice> // before QAudioOutput, which needs it complete
#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <memory>

namespace sg::shell {

namespace {

bool settled(const QMediaPlayer& player)
{
    const auto status = player.mediaStatus();
    return player.error() != QMediaPlayer::NoError || status == QMediaPlayer::LoadedMedia ||
           status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::InvalidMedia;
}

bool accepted(const QMediaPlayer& player)
{
    const auto status = player.mediaStatus();
    return player.error() == QMediaPlayer::NoError &&
           (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia);
}

class QtMediaEngine final : public MediaEngine {
public:
    QtMediaEngine() = default;
    ~QtMediaEngine() override { Close(); }
    QtMediaEngine(const QtMediaEngine&) = delete;
    QtMediaEngine& operator=(const QtMediaEngine&) = delete;

    bool Open(const QString& path) override;
    bool Play() override;
    bool Stop() override;
    void Close() override;
    [[nodiscard]] bool IsOpen() const override { return player_ != nullptr; }
    [[nodiscard]] QString FileName() const override { return fileName_; }
    [[nodiscard]] bool IsPlaying() const override;
    [[nodiscard]] bool hasAudioOutput() const override;

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_; // after output_: destroyed first
    QString fileName_;
    bool opening_ = false; // Open is waiting for the player's verdict
};

bool QtMediaEngine::Open(const QString& path)
{
    if (opening_) {
        return false;
    }
    Close();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        return false;
    }
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());

    QEventLoop wait;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &wait, [&] {
        if (settled(*player_)) {
            wait.quit();
        }
    });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &wait, &QEventLoop::quit);
    player_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!settled(*player_)) {
        timeout.start(MediaPlay::kOpenTimeout);
        opening_ = true;
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        opening_ = false;
    }
    if (!player_ || !accepted(*player_)) {
        Close();
        return false;
    }
    // The media backend may still be linking the decoded audio on a thread
    // of its own after the file reads as loaded; tearing the player down in
    // the middle of that can deadlock it. Wait (bounded) until the audio is
    // linked, so a later Close or Open finds a player at rest.
    if (!player_->hasAudio()) {
        QEventLoop linked;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &linked, &QEventLoop::quit);
        QObject::connect(player_.get(), &QMediaPlayer::hasAudioChanged, &linked, &QEventLoop::quit);
        limit.start(MediaPlay::kOpenTimeout);
        opening_ = true;
        linked.exec(QEventLoop::ExcludeUserInputEvents);
        opening_ = false;
        if (!player_) {
            return false;
        }
    }
    fileName_ = file.absoluteFilePath();
    return true;
}

bool QtMediaEngine::Play()
{
    if (!player_) {
        return false;
    }
    if (!hasAudioOutput()) {
        qWarning("MediaPlay: no audio output device, nothing is played");
        return false;
    }
    player_->play();
    return player_->error() == QMediaPlayer::NoError;
}

bool QtMediaEngine::Stop()
{
    if (!player_) {
        return false;
    }
    player_->stop();
    return true;
}

void QtMediaEngine::Close()
{
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
    player_.reset();
    output_.reset();
    fileName_.clear();
}

bool QtMediaEngine::IsPlaying() const
{
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

bool QtMediaEngine::hasAudioOutput() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace

} // namespace sg::shell

extern "C" __attribute__((visibility("default"))) sg::shell::MediaEngine* sgMakeMediaEngine()
{
    return new sg::shell::QtMediaEngine();
}
