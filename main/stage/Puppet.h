#pragma once

#include "platform/Layer.h"
#include "stage/Pose.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

// The character on stage: a sprite showing one pose inside a holder layer
// that scenes position, with a small repertoire of body language.
class Puppet {
  public:
    // `anchor` is the point that stays put (usually the middle of the feet,
    // (0.5, 0)); `scaleFactor` is the backing scale of the target screen.
    Puppet(Pose pose, QPointF anchor, double scaleFactor);

    const LayerPtr& holder() const { return holder_; }
    const LayerPtr& sprite() const { return sprite_; }
    Pose pose() const { return pose_; }
    QSizeF size() const { return holder_->bounds().size(); }

    // Swaps the image at once; a pose of another size grows around the anchor.
    void setPose(Pose pose);

    // Rotation keyframes on the holder: 0, the angles, 0.
    void swing(const QList<double>& angles, double duration);
    // Sprite deformations; they share one key, so each replaces the other,
    // and any of them ends the breathing.
    void squash(double amount = 0.08, double duration = 0.35);
    void pulse(double amount = 0.06, double duration = 0.16);
    void jiggle(double duration = 0.6);
    void breathe();

  private:
    void layout();

    LayerPtr holder_;
    LayerPtr sprite_;
    Pose pose_;
};
