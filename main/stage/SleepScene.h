#pragma once

#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <memory>

class Puppet;

// "Good night": the character settles down asleep at the bottom edge, left
// of the middle of the screen under the pointer, breathing, with Z's
// rising. Create it with std::make_shared: its steps refer to it weakly.
class SleepScene : public StageScene, public std::enable_shared_from_this<SleepScene> {
  public:
    SleepScene();
    ~SleepScene() override;
    void play(std::function<void()> done) override;

    StageWindow* window() const { return win_.get(); }
    Puppet* puppet() const { return puppet_.get(); }

  private:
    void end();

    std::shared_ptr<StageWindow> win_;
    std::unique_ptr<Puppet> puppet_;
    std::function<void()> done_;
};
