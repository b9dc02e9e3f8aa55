#pragma once

#include "moments/Surprise.h"
#include "stage/StageScene.h"

// The character brings a surprise in a gift box.
class SurpriseScene : public StageScene {
public:
    explicit SurpriseScene(Surprise surprise);
    void play(std::function<void()> done) override;

    const Surprise& surprise() const { return surprise_; }

private:
    Surprise surprise_;
};
