#include "platform/sound/QtAudioPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

QtAudioPlayer::QtAudioPlayer() = default;

QtAudioPlayer::~QtAudioPlayer() {
    if (player_) {
        player_->disconnect();
        player_->stop();
    }
}

bool QtAudioPlayer::play(const QString& path) {
    // The media player opens a file asynchronously; a missing or unreadable
    // one is refused here so the caller knows at once.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    stop();
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    ended_ = false;
    auto end = [this](bool completed) {
        if (ended_) return;
        ended_ = true;
        if (onFinished) onFinished(completed);
    };
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [end](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia) end(true);
                         if (status == QMediaPlayer::InvalidMedia) end(false);
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [end](QMediaPlayer::Error, const QString&) { end(false); });
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    player_->play();
    return true;
}

void QtAudioPlayer::stop() {
    if (!player_) return;
    ended_ = true;  // a stopped play does not report an end
    player_->disconnect();
    player_->stop();
    // Released on a later turn: stop() may run inside one of its own signals.
    player_.release()->deleteLater();
    output_.release()->deleteLater();
}
