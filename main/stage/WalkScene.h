#pragma once

#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <memory>

class Puppet;

// "I miss you": the character rises at the bottom-left corner of the main
// screen and sends little hearts up. Create it with std::make_shared: its
// steps refer to it weakly.
class WalkScene : public StageScene, public std::enable_shared_from_this<WalkScene> {
  public:
    static constexpr double kHeartTimes[] = {0.7, 1.2, 1.7, 2.2};

    WalkScene();
    ~WalkScene() override;
    void play(std::function<void()> done) override;

    StageWindow* window() const { return win_.get(); }
    Puppet* puppet() const { return puppet_.get(); }

  private:
    // One small heart of a random palette colour rising from above the head.
    void riseHeart(double scaleFactor);
    void end();

    std::shared_ptr<StageWindow> win_;
    std::unique_ptr<Puppet> puppet_;
    std::function<void()> done_;
};
