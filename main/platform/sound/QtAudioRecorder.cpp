/*
 * Records the default input as mono AAC in an MPEG-4 file and rebuilds the capture if no audio
 * arrives. start stores the path and the limit, begin builds and starts the Qt objects from them,
 * and a timer then has checkStarted look at the recorder's duration. That duration also ends the
 * take at its limit and feeds flowing and currentTime. An error sets failed_, after which
 * isRecording answers false even though the recorder still exists.
 */
#include "platform/sound/QtAudioRecorder.h"

#include "platform/VoiceFormat.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

QtAudioRecorder::QtAudioRecorder() {
    startCheck_.setSingleShot(true);
    startCheck_.callOnTimeout(&guard_, [this] { checkStarted(); });
}

QtAudioRecorder::~QtAudioRecorder() {
    if (recorder_) recorder_->stop();
}

bool QtAudioRecorder::inputAvailable() {
    return !QMediaDevices::audioInputs().isEmpty();
}

namespace {

// Serves both the encoder test and the recorder, so what is tested is what gets recorded.
QMediaFormat takeFormat() {
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    return format;
}

}  // namespace

bool QtAudioRecorder::start(const QString& path, double limit) {
    if (!inputAvailable()) return false;
    // Without an AAC encoder GStreamer would quietly put another codec into the file.
    if (!takeFormat().isSupported(QMediaFormat::Encode)) return false;
    path_ = path;
    limit_ = limit;
    restartsLeft_ = kRestarts;
    if (!begin()) return false;
    startCheck_.start(int(kSilentStartSeconds * 1000));
    return true;
}

// Shared by the first start and the restarts. The default input is asked for each time, so a
// restart picks up a changed device.
bool QtAudioRecorder::begin() {
    failed_ = false;
    session_ = std::make_unique<QMediaCaptureSession>();
    input_ = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
    recorder_ = std::make_unique<QMediaRecorder>();
    session_->setAudioInput(input_.get());
    session_->setRecorder(recorder_.get());
    recorder_->setMediaFormat(takeFormat());
    recorder_->setAudioSampleRate(VoiceFormat::kSampleRate);
    recorder_->setAudioChannelCount(1);
    recorder_->setAudioBitRate(VoiceFormat::kBitRate);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path_));

    QMediaRecorder* r = recorder_.get();
    QObject::connect(r, &QMediaRecorder::errorOccurred, &guard_,
                     [this](QMediaRecorder::Error, const QString&) { failed_ = true; });
    // The limit counts audio, which starts flowing a moment after record().
    QObject::connect(r, &QMediaRecorder::durationChanged, &guard_, [this, r](qint64 ms) {
        // Durations are in milliseconds: a limit of 60 stops at 60000. The state test keeps later
        // changes from stopping it again.
        if (ms >= qint64(limit_ * 1000) && r->recorderState() == QMediaRecorder::RecordingState)
            r->stop();
    });
    r->record();
    // An error raised inside record() has already set failed_ here. Without a recorder,
    // isRecording is false and currentTime zero.
    if (failed_ || r->recorderState() != QMediaRecorder::RecordingState) {
        recorder_.reset();
        return false;
    }
    return true;
}

// Does nothing once the take has ended or audio has arrived. With two restarts, a capture that
// stays silent is checked after about 5, 10 and 15 seconds; the first two checks rebuild it and
// the third gives up.
void QtAudioRecorder::checkStarted() {
    if (!isRecording() || recorder_->duration() > 0) return;
    // Nothing was written that a new capture would need: it takes the same file.
    QObject::disconnect(recorder_.get(), nullptr, &guard_, nullptr);
    // The signals are cut by now, so tearing down the old recorder cannot mark the new capture as
    // failed.
    recorder_.reset();
    input_.reset();
    session_.reset();
    if (restartsLeft_-- <= 0 || !begin()) {
        failed_ = true;
        return;
    }
    startCheck_.start(int(kSilentStartSeconds * 1000));
}

void QtAudioRecorder::stop() {
    // Cancelled first, so that the check cannot begin a new capture for a take that was stopped.
    startCheck_.stop();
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
    // The stop comes only after the limit is reached, so the clock may run past it: 60.2 seconds
    // with a limit of 60 reads 60.
    return recorder_ ? std::min(double(recorder_->duration()) / 1000, limit_) : 0;
}
