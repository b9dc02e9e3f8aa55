/*
 * Chooses the recorder the program gets: a test's factory first, then the sound module's, else one
 * that refuses every start. The fake keeps its state in a Script shared with the test, which moves
 * the time.
 */
#include "platform/AudioRecorder.h"

#include "platform/SoundModule.h"

#include <QFile>

namespace {
AudioRecorder::Factory& factory() {
    static AudioRecorder::Factory f;
    return f;
}

// Without the sound module there is no input to record from.
class NoAudioRecorder : public AudioRecorder {
  public:
    bool inputAvailable() override { return false; }
    bool start(const QString&, double) override { return false; }
    void stop() override {}
    bool isRecording() const override { return false; }
    bool flowing() const override { return false; }
    double currentTime() const override { return 0; }
};
}  // namespace

std::unique_ptr<AudioRecorder> AudioRecorder::make() {
    if (factory()) return factory()();
    if (const SoundModule* module = SoundModule::get()) return module->recorder();
    return std::make_unique<NoAudioRecorder>();
}

void AudioRecorder::useFactory(Factory f) {
    factory() = std::move(f);
}

// A refused start is still counted, but leaves the path, limit and running state of the take
// before.
bool FakeAudioRecorder::start(const QString& path, double limit) {
    ++script_->starts;
    if (script_->startFails) return false;
    script_->path = path;
    script_->limit = limit;
    // With a limit of 5, isRecording() turns false once the test sets the time to 5, even without
    // stop().
    script_->time = 0;
    script_->running = true;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("take");
    return true;
}

void FakeAudioRecorder::stop() {
    script_->running = false;
}
