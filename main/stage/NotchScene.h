#pragma once

#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <memory>

class Puppet;

// The character drops out of the notch (or the drawn one), hangs under the
// lip, swings, and climbs back in. Create it with std::make_shared: its steps
// refer to it weakly.
class NotchScene : public StageScene, public std::enable_shared_from_this<NotchScene> {
  public:
    NotchScene();
    ~NotchScene() override;
    void play(std::function<void()> done) override;

    StageWindow* window() const { return win_.get(); }
    Puppet* puppet() const { return puppet_.get(); }

  private:
    void end();

    std::shared_ptr<StageWindow> win_;
    std::unique_ptr<Puppet> puppet_;
    std::function<void()> done_;
};
