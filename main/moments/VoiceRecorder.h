#pragma once

#include "platform/RunLoop.h"
#include "platform/VoiceFormat.h"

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
    static constexpr double limit = VoiceFormat::kLongestSeconds;
    // A take shorter than this is no take.
    static constexpr double kShortest = 1;
    static constexpr double kSampleSeconds = 0.1;

    // Deletes takes left behind by an earlier run.
    explicit VoiceRecorder(QObject* parent = nullptr);
    // Deletes the take it holds or is recording: a take not sent is given up.
    ~VoiceRecorder() override;

    // Started but no audio yet: the input may take seconds to deliver, and
    // nothing said before it does ends up in the take.
    bool starting() const { return starting_; }
    // Audio is reaching the take.
    bool recording() const { return recording_; }
    // Seconds of audio in the take.
    double elapsed() const { return elapsed_; }
    const std::optional<QString>& file() const { return file_; }
    bool denied() const { return denied_; }
    // The last take held audio but less than `kShortest` and was dropped;
    // until the next start or discard.
    bool tooShort() const { return tooShort_; }

    // The take's length read from its file; 0 without one.
    double duration() const;
    // The take's bytes; none without a readable take.
    std::optional<QByteArray> data() const;

    // Without an input device it only sets `denied`; otherwise the old take
    // is deleted and a new one starts.
    void start();
    // Ends the take; before any audio arrived it only gives the start up.
    void stop();
    // Deletes the take; does not stop one in progress.
    void discard();

    // "voice-<UUID>.m4a" files are recorded here (0700).
    static QString takesFolder();

  signals:
    void changed();

  private:
    void sample();
    void tick();
    void finish();

    bool starting_ = false;
    bool recording_ = false;
    bool stopping_ = false;  // stop() asked, the recorder still writing
    double elapsed_ = 0;
    std::optional<QString> file_;
    bool denied_ = false;
    bool tooShort_ = false;
    std::unique_ptr<AudioRecorder> recorder_;
    QString path_;  // of the take being recorded
    Timer timer_;
};
