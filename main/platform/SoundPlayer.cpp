#include "platform/SoundPlayer.h"

#include "platform/RunLoop.h"
#include "platform/SoundModule.h"

#include <QFile>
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

// The module's play, bounded in time: an output that stalls never reports
// the end, so the sound's own length plus a margin ends the play.
class BoundedPlay : public SoundPlay {
  public:
    BoundedPlay(std::shared_ptr<SoundPlay> play, double seconds)
        : play_(std::move(play)), seconds_(seconds) {}

    void start(float volume) override {
        startedAt_ = RunLoop::uptime();
        play_->start(volume);
    }

    bool finished() const override {
        if (play_->finished()) return true;
        return startedAt_ >= 0 && RunLoop::uptime() - startedAt_ > seconds_ + kMargin;
    }

  private:
    static constexpr double kMargin = 1;
    std::shared_ptr<SoundPlay> play_;
    double seconds_;
    double startedAt_ = -1;
};

// Without an audio output a sound is over before it starts.
class SilentPlay : public SoundPlay {
  public:
    void start(float) override {}
    bool finished() const override { return true; }
};

// The sound module, when it can be loaded and there is an output to play on.
// Qt lists the outputs once per process, so each module is asked once.
const SoundModule* output() {
    static const SoundModule* asked = nullptr;
    static bool have = false;
    const SoundModule* module = SoundModule::get();
    if (module && module != asked) {
        asked = module;
        have = module->haveOutput();
    }
    return have && module == asked ? module : nullptr;
}

}  // namespace

namespace SoundPlayer {

bool has(const QString& name) {
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

std::shared_ptr<SoundPlay> make(const QString& name) {
    if (testFactory()) return (*testFactory())(name);
    if (!has(name)) return nullptr;
    const SoundModule* module = output();
    if (!module) return std::make_shared<SilentPlay>();
    return std::make_shared<BoundedPlay>(module->effect("qrc" + resourcePath(name)),
                                         wavSeconds(resourcePath(name)));
}

void setFactoryForTesting(std::optional<Factory> factory) {
    testFactory() = std::move(factory);
}

}  // namespace SoundPlayer
