#pragma once

#include "platform/AudioPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// Plays a file on the default output through Qt Multimedia (GStreamer).
class QtAudioPlayer : public AudioPlayer {
  public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    bool play(const QString& path) override;
    void stop() override;

  private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    bool ended_ = false;
};
