#pragma once

#include "stage/PuppetScene.h"

#include <memory>

// The character drops out of the notch (or the drawn one), hangs under the
// lip, swings, and climbs back in. Create it with std::make_shared: its steps
// refer to it weakly.
class NotchScene : public PuppetScene, public std::enable_shared_from_this<NotchScene> {
  public:
    NotchScene();
    ~NotchScene() override;
    void play(std::function<void()> done) override;
};
