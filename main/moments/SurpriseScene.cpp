#include "moments/SurpriseScene.h"

#include "platform/RunLoop.h"

SurpriseScene::SurpriseScene(Surprise surprise) : surprise_(std::move(surprise)) {}

void SurpriseScene::play(std::function<void()> done) {
    // No scene is drawn yet: end on the next turn so the director's queue moves on.
    wait(0, std::move(done));
}
