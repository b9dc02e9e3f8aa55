#pragma once

#include "stage/PuppetScene.h"

#include <memory>

// "I miss you": the character rises at the bottom-left corner of the main
// screen and sends little hearts up. Create it with std::make_shared: its
// steps refer to it weakly.
class WalkScene : public PuppetScene, public std::enable_shared_from_this<WalkScene> {
  public:
    static constexpr double kHeartTimes[] = {0.7, 1.2, 1.7, 2.2};

    WalkScene();
    ~WalkScene() override;
    void play(std::function<void()> done) override;

  private:
    // One small heart of a random palette colour rising from above the head.
    void riseHeart(double scaleFactor);
    // Lets the puppet go with the window, before completing.
    void end();
};
