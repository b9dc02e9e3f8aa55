#pragma once

#include "platform/AudioRecorder.h"

#include <QObject>
#include <QTimer>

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

    // Now and then a capture's source never starts streaming, and its take
    // would wait for audio for good: one still silent this long after it
    // started is built again, this many times at most, then given up.
    static constexpr double kSilentStartSeconds = 5;
    static constexpr int kRestarts = 2;

  private:
    bool begin();
    void checkStarted();

    QString path_;
    int restartsLeft_ = 0;
    QTimer startCheck_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
    QObject guard_;
    double limit_ = 0;
    bool failed_ = false;
};
