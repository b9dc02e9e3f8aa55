/*
 * Builds the envelope from nested shape layers and swings its flap open. make() stacks body,
 * pocket and flap in that order, with the seal and its heart inside the flap so that they turn
 * with it. open() samples flapTransform() into a keyframe animation, which relies on the flap
 * being anchored at its hinge as make() leaves it.
 */
#include "notes/Envelope.h"

#include "stage/Anim.h"
#include "stage/Hearts.h"
#include "stage/Sfx.h"

#include <cmath>

namespace {

constexpr double kWidth = 300, kHeight = 190;
constexpr double kFlapHeight = 117.8;
constexpr double kViewDistance = 700;
constexpr int kOpenSteps = 16;

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QColor edge() {
    return rgb(0.85, 0.74, 0.64);
}

}  // namespace

namespace Envelope {

Parts make(double) {
    LayerPtr container = plain();
    container->setBounds(QRectF(0, 0, kWidth, kHeight));

    LayerPtr body = plain(LayerKind::Shape);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
    body->setPath(bodyPath);
    body->setFillColor(rgb(0.96, 0.89, 0.82));
    body->setShadow(Qt::black, 0.28, 10, QSizeF(0, -4));
    container->addSublayer(body);

    LayerPtr pocket = plain(LayerKind::Shape);
    QPainterPath front;
    front.moveTo(0, 8);
    front.quadTo(0, 0, 8, 0);
    front.lineTo(292, 0);
    front.quadTo(300, 0, 300, 8);
    front.lineTo(300, 121.6);
    // The notch of the pocket bottoms out at 57, below the closed flap's tip at 190 - 117.8 =
    // 72.2, so the flap does not overlap the pocket's front.
    front.lineTo(150, 57);
    front.lineTo(0, 121.6);
    front.closeSubpath();
    pocket->setPath(front);
    pocket->setFillColor(rgb(0.94, 0.85, 0.76));
    pocket->setStrokeColor(edge());
    pocket->setLineWidth(1);
    container->addSublayer(pocket);

    LayerPtr flap = plain(LayerKind::Shape);
    flap->setBounds(QRectF(0, 0, kWidth, kFlapHeight));
    // With y up this is the middle of the flap's top edge, placed on the envelope's top edge.
    // Transforms therefore act about the hinge; another anchor would make the flap drift away as
    // it turns.
    flap->setAnchorPoint(QPointF(0.5, 1));
    flap->setPosition(QPointF(kWidth / 2, kHeight));
    QPainterPath triangle;
    triangle.moveTo(0, kFlapHeight);
    triangle.lineTo(kWidth, kFlapHeight);
    triangle.lineTo(kWidth / 2, 0);
    triangle.closeSubpath();
    flap->setPath(triangle);
    flap->setFillColor(rgb(0.92, 0.80, 0.69));
    flap->setStrokeColor(edge());
    flap->setLineWidth(1);

    LayerPtr seal = plain(LayerKind::Shape);
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 17, 17);
    seal->setPath(circle);
    seal->setPosition(QPointF(kWidth / 2, 14));
    seal->setFillColor(rgb(0.78, 0.20, 0.29));
    seal->setShadow(Qt::black, 0.25, 2, QSizeF(0, -1));

    LayerPtr heart = plain(LayerKind::Shape);
    heart->setPath(Hearts::path(17));
    heart->setFillColor(Qt::white);
    seal->addSublayer(heart);
    flap->addSublayer(seal);
    container->addSublayer(flap);
    return {container, flap};
}

LayerTransform flapTransform(double angle) {
    // A point d below the hinge turns to depth -d sin(angle); the perspective
    // divides by 1 + depth / distance. The tip fixes the height, the middle
    // of the flap the width.
    const double s = std::sin(angle);
    // At angle 0 both divisors are 1 and the flap is unchanged. At a quarter turn tip is about
    // 1.168 and middle 1.084, so the width shrinks to 0.92 and the height to 0. Past that the
    // cosine is negative and the flap is mirrored above the hinge.
    const double tip = 1 + kFlapHeight * s / kViewDistance;
    const double middle = 1 + kFlapHeight / 2 * s / kViewDistance;
    return LayerTransform{1 / middle, std::cos(angle) / tip, 0, 0, 0};
}

void open(const LayerPtr& flap) {
    Sfx::play("Pop", 0.3f);
    const LayerTransform opened = flapTransform(kOpenAngle);
    // The open transform is set as soon as the swing starts, so a second call during the swing
    // also stops here, after the sound.
    if (flap->transform() == opened) return;
    // The turn eases in and out; sampled finely enough that the straight
    // steps between samples do not show.
    LayerAnimation a;
    a.type = LayerAnimation::Type::Keyframe;
    a.keyPath = "transform";
    // Runs to kOpenSteps inclusive: 17 values enclose 16 intervals, one for each entry in
    // timingFunctions. The easing is already in the sampled angles, hence the linear intervals.
    for (int i = 0; i <= kOpenSteps; ++i) {
        const double f = timingCurve(Timing::EaseInEaseOut, double(i) / kOpenSteps);
        a.values << flapTransform(f * kOpenAngle);
    }
    a.timingFunctions = QList<Timing>(kOpenSteps, Timing::Linear);
    a.duration = kOpenSeconds;
    // The layer itself takes the final transform, so the flap stays open when the animation is
    // over.
    flap->setTransform(opened);
    flap->addAnimation(std::move(a), "open");
}

}  // namespace Envelope
