#include "platform/AudioRecorder.h"

#include "platform/QtAudioRecorder.h"

#include <QFile>

namespace {
AudioRecorder::Factory& factory() {
    static AudioRecorder::Factory f;
    return f;
}
}  // namespace

std::unique_ptr<AudioRecorder> AudioRecorder::make() {
    if (factory()) return factory()();
    return std::make_unique<QtAudioRecorder>();
}

void AudioRecorder::useFactory(Factory f) {
    factory() = std::move(f);
}

bool FakeAudioRecorder::start(const QString& path, double limit) {
    ++script_->starts;
    if (script_->startFails) return false;
    script_->path = path;
    script_->limit = limit;
    script_->time = 0;
    script_->running = true;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("take");
    return true;
}

void FakeAudioRecorder::stop() {
    script_->running = false;
}
