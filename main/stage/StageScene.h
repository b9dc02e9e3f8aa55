#pragma once

#include <functional>

// A character scene: `play` puts its own overlay windows up, runs its
// timeline, takes every window down and then calls `done` exactly once.
class StageScene {
  public:
    virtual ~StageScene() = default;
    virtual void play(std::function<void()> done) = 0;
    // A newer moment waits behind this one: a scene that waits for the user
    // (an envelope held out, a gift, a card) puts what it carries where it
    // keeps without the user and ends soon. Called at most once.
    virtual void hurry() {}
};
