/*
 * Chooses the player: a factory put in place wins, then the sound module, then one that refuses
 * each file. The fake player shares a script with its test, which ends a play through the script's
 * finish function.
 */
#include "platform/AudioPlayer.h"

#include "platform/SoundModule.h"

#include <QFileInfo>

namespace {
AudioPlayer::Factory& factory() {
    static AudioPlayer::Factory f;
    return f;
}

// Without the sound module no file can be opened.
class NoAudioPlayer : public AudioPlayer {
  public:
    bool play(const QString&) override { return false; }
    void stop() override {}
};
}  // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::make() {
    if (factory()) return factory()();
    if (const SoundModule* module = SoundModule::get()) return module->player();
    return std::make_unique<NoAudioPlayer>();
}

void AudioPlayer::useFactory(Factory f) {
    factory() = std::move(f);
}

FakeAudioPlayer::~FakeAudioPlayer() {
    // The finish closure points to this player and also holds the script that stores it; clearing
    // it ends both ties.
    stop();
}

bool FakeAudioPlayer::play(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    ++script_->plays;
    script_->playing = path;
    script_->finish = [this, script = script_](bool completed) {
        // Clearing `finish` destroys this closure: only locals after that.
        const std::shared_ptr<Script> s = script;
        const std::function<void(bool)> done = onFinished;
        s->playing.clear();
        s->finish = nullptr;
        // Called last, so the callback may start another play or destroy the player.
        if (done) done(completed);
    };
    return true;
}

// Ends the play silently, without calling onFinished.
void FakeAudioPlayer::stop() {
    if (script_->finish) {
        script_->playing.clear();
        script_->finish = nullptr;
    }
}
