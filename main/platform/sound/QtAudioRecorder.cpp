#include "platform/sound/QtAudioRecorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

QtAudioRecorder::QtAudioRecorder() = default;

QtAudioRecorder::~QtAudioRecorder() {
    if (recorder_) recorder_->stop();
}

bool QtAudioRecorder::inputAvailable() {
    return !QMediaDevices::audioInputs().isEmpty();
}

bool QtAudioRecorder::start(const QString& path, double limit) {
    if (!inputAvailable()) return false;
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    // Without an AAC encoder GStreamer would quietly put another codec into the file.
    if (!format.isSupported(QMediaFormat::Encode)) return false;

    session_ = std::make_unique<QMediaCaptureSession>();
    input_ = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
    recorder_ = std::make_unique<QMediaRecorder>();
    session_->setAudioInput(input_.get());
    session_->setRecorder(recorder_.get());
    recorder_->setMediaFormat(format);
    recorder_->setAudioSampleRate(22050);
    recorder_->setAudioChannelCount(1);
    recorder_->setAudioBitRate(32000);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    limit_ = limit;
    failed_ = false;

    QMediaRecorder* r = recorder_.get();
    QObject::connect(r, &QMediaRecorder::errorOccurred, &guard_,
                     [this](QMediaRecorder::Error, const QString&) { failed_ = true; });
    // The limit counts audio, which starts flowing a moment after record().
    QObject::connect(r, &QMediaRecorder::durationChanged, &guard_, [this, r](qint64 ms) {
        if (ms >= qint64(limit_ * 1000) && r->recorderState() == QMediaRecorder::RecordingState)
            r->stop();
    });
    r->record();
    if (failed_ || r->recorderState() != QMediaRecorder::RecordingState) {
        recorder_.reset();
        return false;
    }
    return true;
}

void QtAudioRecorder::stop() {
    if (recorder_) recorder_->stop();
}

bool QtAudioRecorder::isRecording() const {
    return recorder_ && !failed_ && recorder_->recorderState() == QMediaRecorder::RecordingState;
}

// The recorder counts the time stamps of the samples it was given, so its
// clock stands at zero until the input delivers.
bool QtAudioRecorder::flowing() const {
    return isRecording() && recorder_->duration() > 0;
}

double QtAudioRecorder::currentTime() const {
    return recorder_ ? std::min(double(recorder_->duration()) / 1000, limit_) : 0;
}
