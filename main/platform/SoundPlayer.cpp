#include "platform/SoundPlayer.h"

#include "platform/RunLoop.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

namespace {

std::optional<SoundPlayer::Factory>& testFactory() {
    static std::optional<SoundPlayer::Factory> factory;
    return factory;
}

QString resourcePath(const QString& name) {
    return ":/Sounds/" + name + ".wav";
}

// The length of a PCM WAV from its header; 0 when it cannot be read.
double wavSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = file.read(44);
    if (header.size() < 44 || !header.startsWith("RIFF")) return 0;
    const quint32 bytesPerSecond = qFromLittleEndian<quint32>(header.constData() + 28);
    return bytesPerSecond ? double(file.size() - 44) / bytesPerSecond : 0;
}

class EffectPlay : public SoundPlay {
  public:
    explicit EffectPlay(const QString& name)
        : effect_(new QSoundEffect), seconds_(wavSeconds(resourcePath(name))) {
        effect_->setSource(QUrl("qrc" + resourcePath(name)));
        QObject::connect(effect_, &QSoundEffect::playingChanged, effect_,
                         [effect = effect_, seen = sawPlaying_] {
                             if (effect->isPlaying()) *seen = true;
                         });
    }
    ~EffectPlay() override {
        // The list of live plays is a static that outlives the application.
        if (QCoreApplication::instance()) effect_->deleteLater();
    }

    void start(float volume) override {
        startedAt_ = RunLoop::uptime();
        effect_->setVolume(volume);
        effect_->play();  // queued by Qt until the file is loaded
    }

    bool finished() const override {
        if (effect_->status() == QSoundEffect::Error) return true;
        if (*sawPlaying_ && !effect_->isPlaying()) return true;
        // An output that stalls never reports the end; the sound's own
        // length plus a margin bounds the play.
        return startedAt_ >= 0 && RunLoop::uptime() - startedAt_ > seconds_ + kMargin;
    }

  private:
    static constexpr double kMargin = 1;
    QSoundEffect* effect_;
    double seconds_;
    std::shared_ptr<bool> sawPlaying_ = std::make_shared<bool>(false);
    double startedAt_ = -1;
};

// Without an audio output a sound is over before it starts.
class SilentPlay : public SoundPlay {
  public:
    void start(float) override {}
    bool finished() const override { return true; }
};

bool haveOutput() {
    static const bool have = !QMediaDevices::audioOutputs().isEmpty();
    return have;
}

}  // namespace

namespace SoundPlayer {

bool has(const QString& name) {
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

std::shared_ptr<SoundPlay> make(const QString& name) {
    if (testFactory()) return (*testFactory())(name);
    if (!has(name)) return nullptr;
    if (!haveOutput()) return std::make_shared<SilentPlay>();
    return std::make_shared<EffectPlay>(name);
}

void setFactoryForTesting(std::optional<Factory> factory) {
    testFactory() = std::move(factory);
}

}  // namespace SoundPlayer
