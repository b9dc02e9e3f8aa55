#include "moments/JourneyScene.h"

#include "platform/RunLoop.h"

JourneyScene::JourneyScene(double minutes, QString note)
    : minutes_(minutes), note_(std::move(note)) {}

void JourneyScene::play(std::function<void()> done) {
    // No scene is drawn yet: end on the next turn so the director's queue moves on.
    wait(0, std::move(done));
}
