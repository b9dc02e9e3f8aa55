#pragma once

#include "stage/Pose.h"
#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class Puppet;

// The base of the scenes that are one overlay window and one puppet: holds
// both, puts the window up and takes it down, and completes exactly once.
class PuppetScene : public StageScene {
  public:
    ~PuppetScene() override;

    StageWindow* window() const { return win_.get(); }
    Puppet* puppet() const { return puppet_.get(); }

  protected:
    PuppetScene();

    // Keeps `done` for `end` and `complete`.
    void begin(std::function<void()> done);
    StageWindow& makeWindow(const QRectF& frame, int level, bool clickable);
    Puppet& makePuppet(Pose pose, QPointF anchor, double backingScale);

    // Takes the window down, then tells the scene's owner.
    void end();
    void dismiss();
    // Calls `done` once; the scene may be released during the call.
    void complete();

    std::shared_ptr<StageWindow> win_;
    std::unique_ptr<Puppet> puppet_;

  private:
    std::function<void()> done_;
};
