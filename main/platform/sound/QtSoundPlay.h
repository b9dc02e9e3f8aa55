#pragma once

#include "platform/SoundPlayer.h"

#include <memory>

class QSoundEffect;

// One play of a WAV through Qt Multimedia. Done when the effect has played
// and stopped, or failed to load.
class QtSoundPlay : public SoundPlay {
  public:
    explicit QtSoundPlay(const QString& url);
    ~QtSoundPlay() override;

    void start(float volume) override;
    bool finished() const override;

  private:
    QSoundEffect* effect_;
    std::shared_ptr<bool> sawPlaying_ = std::make_shared<bool>(false);
};
