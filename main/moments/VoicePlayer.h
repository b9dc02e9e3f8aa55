#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioPlayer;

// The one player of voice-note files: the voice panel's takes and the
// received notes on their reading cards.
class VoicePlayer : public QObject {
    Q_OBJECT
  public:
    static VoicePlayer& shared();
    VoicePlayer();
    ~VoicePlayer() override;

    // The file now playing; none when silent.
    const std::optional<QString>& playing() const { return playing_; }

    // Plays the file from its start, stopping whatever played; a file that
    // cannot be opened leaves the player silent.
    void play(const QString& path);
    void stop();
    // Stops when that file is playing, else plays it.
    void toggle(const QString& path);

  signals:
    void playingChanged();
    // The file played to its end (not sent when playback failed).
    void finished(const QString& path);

  private:
    std::optional<QString> playing_;
    std::unique_ptr<AudioPlayer> player_;
    int generation_ = 0;
};
