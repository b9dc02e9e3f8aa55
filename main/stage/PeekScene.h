#pragma once

#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <memory>

class Puppet;

// The character peeks up from the bottom edge, right of the middle of the
// screen under the pointer, sways, and ducks away. Create it with
// std::make_shared: its steps refer to it weakly.
class PeekScene : public StageScene, public std::enable_shared_from_this<PeekScene> {
  public:
    PeekScene();
    ~PeekScene() override;
    void play(std::function<void()> done) override;

    StageWindow* window() const { return win_.get(); }
    Puppet* puppet() const { return puppet_.get(); }

  private:
    void end();

    std::shared_ptr<StageWindow> win_;
    std::unique_ptr<Puppet> puppet_;
    std::function<void()> done_;
};
