#pragma once

#include "stage/PuppetScene.h"

#include <memory>

// The character peeks up from the bottom edge, right of the middle of the
// screen under the pointer, sways, and ducks away. Create it with
// std::make_shared: its steps refer to it weakly.
class PeekScene : public PuppetScene, public std::enable_shared_from_this<PeekScene> {
  public:
    PeekScene();
    ~PeekScene() override;
    void play(std::function<void()> done) override;
};
