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

} // namespace

MediaPlay::MediaPlay(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

MediaPlay::~MediaPlay()
{
    Close();
}

bool MediaPlay::Open(const QString& path)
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
    connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &wait, [&] {
        if (settled(*player_)) {
            wait.quit();
        }
    });
    connect(player_.get(), &QMediaPlayer::errorOccurred, &wait, &QEventLoop::quit);
    player_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!settled(*player_)) {
        timeout.start(kOpenTimeout);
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
        connect(&limit, &QTimer::timeout, &linked, &QEventLoop::quit);
        connect(player_.get(), &QMediaPlayer::hasAudioChanged, &linked, &QEventLoop::quit);
        limit.start(kOpenTimeout);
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

bool MediaPlay::Play()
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

bool MediaPlay::Stop()
{
    if (!player_) {
        return false;
    }
    player_->stop();
    return true;
}

void MediaPlay::Close()
{
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
    player_.reset();
    output_.reset();
    fileName_.clear();
}

bool MediaPlay::IsPlaying() const
{
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

bool MediaPlay::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace sg::shell
