#pragma once

#include "moments/Surprise.h"
#include "platform/Layer.h"
#include "stage/PuppetScene.h"

#include <memory>

// The character carries a gift box up at the bottom right of the main screen;
// the box wiggles now and then. A click on the box or the character pops the
// lid and reveals the gift; left alone for 20 s, the gift is parked on the
// shelf instead. Create it with std::make_shared: its steps refer to it weakly.
class SurpriseScene : public PuppetScene, public std::enable_shared_from_this<SurpriseScene> {
  public:
    static constexpr double kParkAfter = 20;

    explicit SurpriseScene(Surprise surprise);
    ~SurpriseScene() override;
    void play(std::function<void()> done) override;
    // Parks the gift on the shelf at once.
    void hurry() override { park(); }

    const Surprise& surprise() const { return surprise_; }
    bool opened() const { return opened_; }
    const LayerPtr& box() const { return box_; }

  private:
    void click();
    void park();
    void exit(double delay);

    Surprise surprise_;
    bool opened_ = false;
    LayerPtr box_, lid_;
    double height_ = 0;
};
