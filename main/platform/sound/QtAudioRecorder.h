#pragma once

#include "platform/AudioRecorder.h"

#include <QObject>

#include <memory>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

// Records the default input through Qt Multimedia (GStreamer).
class QtAudioRecorder : public AudioRecorder {
  public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    bool inputAvailable() override;
    bool start(const QString& path, double limit) override;
    void stop() override;
    bool isRecording() const override;
    bool flowing() const override;
    double currentTime() const override;

  private:
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    QObject guard_;
    double limit_ = 0;
    bool failed_ = false;
};
