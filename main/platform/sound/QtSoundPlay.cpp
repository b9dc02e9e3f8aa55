#include "platform/sound/QtSoundPlay.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

QtSoundPlay::QtSoundPlay(const QString& url) : effect_(new QSoundEffect) {
    effect_->setSource(QUrl(url));
    QObject::connect(effect_, &QSoundEffect::playingChanged, effect_,
                     [effect = effect_, seen = sawPlaying_] {
                         if (effect->isPlaying()) *seen = true;
                     });
}

QtSoundPlay::~QtSoundPlay() {
    // The list of live plays is a static that outlives the application.
    if (QCoreApplication::instance()) effect_->deleteLater();
}

void QtSoundPlay::start(float volume) {
    effect_->setVolume(volume);
    effect_->play();  // queued by Qt until the file is loaded
}

bool QtSoundPlay::finished() const {
    if (effect_->status() == QSoundEffect::Error) return true;
    return *sawPlaying_ && !effect_->isPlaying();
}
