#include "moments/VoiceRecorder.h"

#include "platform/AudioDuration.h"
#include "platform/AudioRecorder.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>

VoiceRecorder::VoiceRecorder(QObject* parent) : QObject(parent) {
    // One recorder at a time: whatever is still there was left by a program
    // that ended in the middle of a take.
    const QDir folder(takesFolder());
    for (const QString& name : folder.entryList({"voice-*.m4a"}, QDir::Files | QDir::System))
        DataFile::remove(folder.filePath(name));
}

VoiceRecorder::~VoiceRecorder() {
    timer_.stop();
    if (recorder_) {
        recorder_->stop();
        recorder_.reset();
        DataFile::remove(path_);
    }
    discard();
}

QString VoiceRecorder::takesFolder() {
    const QString path = Storage::folder() + "/" + Storage::key("takes");
    DataFile::makeFolder(path);
    return path;
}

double VoiceRecorder::duration() const {
    return file_ ? AudioDuration::ofFile(*file_) : 0;
}

std::optional<QByteArray> VoiceRecorder::data() const {
    if (!file_) return std::nullopt;
    QFile f(*file_);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

void VoiceRecorder::start() {
    if (recording_) return;
    std::unique_ptr<AudioRecorder> recorder = AudioRecorder::make();
    if (!recorder->inputAvailable()) {
        denied_ = true;
        emit changed();
        return;
    }
    denied_ = false;
    discard();

    const QString path = takesFolder() + "/voice-" + Json::uuidText(Json::newUuid()) + ".m4a";
    if (!recorder->start(path, limit)) {
        DataFile::remove(path);
        emit changed();
        return;
    }
    recorder_ = std::move(recorder);
    path_ = path;
    recording_ = true;
    elapsed_ = 0;
    timer_.start(kSampleSeconds, [this] { tick(); });
    emit changed();
}

void VoiceRecorder::tick() {
    if (!recorder_) return;
    if (recorder_->isRecording()) {
        elapsed_ = recorder_->currentTime();
        emit changed();
    } else {
        finish();
    }
}

void VoiceRecorder::stop() {
    if (!recorder_) return;
    recorder_->stop();
    // A recorder still writing its file finishes on a later tick.
    if (!recorder_->isRecording()) finish();
}

void VoiceRecorder::finish() {
    if (!recording_ || !recorder_) return;
    timer_.stop();
    recording_ = false;
    if (elapsed_ >= kShortest) {
        file_ = path_;
    } else {
        file_.reset();
        DataFile::remove(path_);
    }
    recorder_.reset();
    path_.clear();
    emit changed();
}

void VoiceRecorder::discard() {
    if (file_) DataFile::remove(*file_);
    file_.reset();
    elapsed_ = 0;
}
