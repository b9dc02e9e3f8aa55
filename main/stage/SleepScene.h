#pragma once

#include "stage/PuppetScene.h"

#include <memory>

// "Good night": the character settles down asleep at the bottom edge, left
// of the middle of the screen under the pointer, breathing, with Z's
// rising. Create it with std::make_shared: its steps refer to it weakly.
class SleepScene : public PuppetScene, public std::enable_shared_from_this<SleepScene> {
  public:
    SleepScene();
    ~SleepScene() override;
    void play(std::function<void()> done) override;
};
