#pragma once

#include "platform/RunLoop.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioRecorder;

// One take from the microphone at a time, at most `limit` seconds, into a
// file of the user's private takes folder. Tells its panel of every change.
class VoiceRecorder : public QObject {
    Q_OBJECT
  public:
    static constexpr double limit = 30;
    // A take shorter than this is no take.
    static constexpr double kShortest = 1;
    static constexpr double kSampleSeconds = 0.1;

    // Deletes takes left behind by an earlier run.
    explicit VoiceRecorder(QObject* parent = nullptr);
    // Deletes the take it holds or is recording: a take not sent is given up.
    ~VoiceRecorder() override;

    bool recording() const { return recording_; }
    double elapsed() const { return elapsed_; }
    const std::optional<QString>& file() const { return file_; }
    bool denied() const { return denied_; }

    // The take's length read from its file; 0 without one.
    double duration() const;
    // The take's bytes; none without a readable take.
    std::optional<QByteArray> data() const;

    // Without an input device it only sets `denied`; otherwise the old take
    // is deleted and a new one starts.
    void start();
    void stop();
    // Deletes the take; does not stop one in progress.
    void discard();

    // "voice-<UUID>.m4a" files are recorded here (0700).
    static QString takesFolder();

  signals:
    void changed();

  private:
    void tick();
    void finish();

    bool recording_ = false;
    double elapsed_ = 0;
    std::optional<QString> file_;
    bool denied_ = false;
    std::unique_ptr<AudioRecorder> recorder_;
    QString path_;  // of the take being recorded
    Timer timer_;
};
