#pragma once

#include <functional>

// A character scene: `play` puts its own overlay windows up, runs its
// timeline, takes every window down and then calls `done` exactly once.
class StageScene {
  public:
    virtual ~StageScene() = default;
    virtual void play(std::function<void()> done) = 0;
};
