#pragma once

#include "platform/RunLoop.h"

#include <QObject>

#include <memory>
#include <vector>

class Layer;

// Drives redraws of layer trees: a 60 Hz tick that runs only while some
// tracked layer animates, and one coalesced frame after model changes.
class LayerClock : public QObject {
    Q_OBJECT
  public:
    static LayerClock& shared();
    static constexpr double kFrameInterval = 1.0 / 60.0;
    static constexpr double kReleaseFramesAfter = 10;  // s without animations

    // The time animations are evaluated at.
    double time() const { return RunLoop::uptime(); }

    // Called when a layer gets an animation; the tick runs until it is done.
    void track(std::weak_ptr<Layer> layer);
    // Called when a model value changes; one frame follows on the next turn,
    // or with the next tick while the clock ticks.
    void markDirty();

    bool isTicking() const { return ticker_.isActive(); }
    // True while `frame` is emitted for an animation tick rather than for a
    // model change: hosts whose trees do not animate may skip that frame.
    bool inTick() const { return inTick_; }
    int trackedCount() const { return int(layers_.size()); }

  signals:
    // Hosts repaint on every frame.
    void frame();

  private:
    void tick();

    Timer ticker_;
    Timer release_;  // prepared frames, a while after the last animation
    std::vector<std::weak_ptr<Layer>> layers_;
    bool framePending_ = false;
    bool inTick_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
