#include "moments/VoiceRecorder.h"

#include "platform/AudioDuration.h"
#include "platform/AudioRecorder.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>

#include <algorithm>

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
    if (recorder_) return;
    tooShort_ = false;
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
    starting_ = true;
    elapsed_ = 0;
    sample();
    timer_.start(kSampleSeconds, [this] { tick(); });
    emit changed();
}

// The take begins when its audio does, and counts only audio.
void VoiceRecorder::sample() {
    if (starting_ && recorder_->flowing()) {
        starting_ = false;
        recording_ = true;
    }
    if (recording_) elapsed_ = recorder_->currentTime();
}

void VoiceRecorder::tick() {
    if (!recorder_) return;
    if (!recorder_->isRecording()) {
        finish();
    } else if (!stopping_) {
        sample();
        emit changed();
    }
}

void VoiceRecorder::stop() {
    if (!recorder_) return;
    // The length runs up to the press, not to the last sample.
    if (!stopping_) sample();
    stopping_ = true;
    recorder_->stop();
    // A recorder still writing its file finishes on a later tick.
    if (!recorder_->isRecording()) finish();
}

void VoiceRecorder::finish() {
    if (!recorder_) return;
    timer_.stop();
    const bool heard = recording_;
    if (heard) elapsed_ = std::max(elapsed_, recorder_->currentTime());
    starting_ = recording_ = stopping_ = false;
    if (heard && elapsed_ >= kShortest) {
        file_ = path_;
    } else {
        // A start given up before any audio is no take to speak of.
        tooShort_ = heard;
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
    tooShort_ = false;
}
