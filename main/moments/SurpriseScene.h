#pragma once

#include "moments/Surprise.h"
#include "stage/StageScene.h"

// The character brings a surprise in a gift box.
// Waiting for its own issue: draws nothing yet and ends at once.
class SurpriseScene : public StageScene {
  public:
    explicit SurpriseScene(Surprise surprise);
    void play(std::function<void()> done) override;

    const Surprise& surprise() const { return surprise_; }

  private:
    Surprise surprise_;
};
