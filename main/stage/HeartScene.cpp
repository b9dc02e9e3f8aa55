/*
 * Plays a scene of timed steps: play() puts up an overlay window and queues throwHeart() at 0.85
 * s, arrive() at 1.95 s and drop() at 6.45 s. The overlay carries the drawing, while a second,
 * small window takes the click between arrive() and the end of the wait. The landing point is
 * fixed once in throwHeart() and shared by the later steps. caught_ decides whether catchHeart()
 * or drop() ends the scene, and both queue finish(), which closes the windows and then calls the
 * callback given to play().
 */
#include "stage/HeartScene.h"

#include "platform/Lang.h"
#include "platform/Screens.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Effects.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <QCursor>
#include <QLineF>

#include <algorithm>

namespace {

// A quadratic Bézier curve: it starts at a, ends at b and is only pulled towards the control
// point. With both ends at y 100 and the control at 260, the middle (u = 0.5) lies at 25 + 130 +
// 25 = 180, half the way up to the control.
QPointF quad(QPointF a, QPointF control, QPointF b, double u) {
    const double v = 1 - u;
    return v * v * a + 2 * v * u * control + u * u * b;
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Puppet, which the header only declares.
HeartScene::HeartScene() = default;
HeartScene::~HeartScene() = default;

// The cap takes over once k passes about 1.39.
double HeartScene::heartSize() {
    return std::min(46 * Sprites::k(), 64.0);
}

// On a 1440 × 900 frame at the origin with floor 0, a pointer at (1430, 5) gives (1458, 29), which
// is then held to (1400, 40).
QPointF HeartScene::target(QPointF cursor, const QRectF& frame, double floor) {
    // QRectF's "top left" is the origin, the bottom-left corner in y-up coordinates.
    QPointF t = cursor - frame.topLeft() + QPointF(28, 24);
    // Raised first, lowered last: on a tiny screen the upper bound wins.
    t.setX(std::min(std::max(t.x(), 40.0), frame.width() - 40));
    t.setY(std::min(std::max(t.y(), floor + 40), frame.height() - 60));
    return t;
}

void HeartScene::play(std::function<void()> done) {
    done_ = std::move(done);
    const Screen screen = Geo::cursorScreen();
    frame_ = screen.frame;
    scale_ = screen.backingScale;
    overlay_ = StageWindow::make(frame_, WindowLevel::status, false);

    // The floor in local coordinates; the character is clipped below it.
    floor_ = Geo::bottomEdge(screen) - frame_.y();
    // The character's coordinates start at the floor because its holder lies in this layer.
    // Whatever is added to the overlay's root instead has to add floor_ itself, as throwHeart()
    // does.
    LayerPtr clip = plain();
    clip->setAnchorPoint(QPointF(0, 0));
    clip->setFrame(QRectF(0, floor_, frame_.width(), frame_.height() - floor_));
    clip->setMasksToBounds(true);
    overlay_->root()->addSublayer(clip);

    x_ = 0.3 * frame_.width();
    puppet_ = std::make_unique<Puppet>(Pose::kiss, QPointF(0.5, 0), scale_);
    const double sh = puppet_->size().height();
    const LayerPtr holder = puppet_->holder();
    // Starts wholly below the floor, where the clip hides it, and rises until a fifth of it is
    // still hidden: for a height of 200, from -202 to -40.
    holder->setPosition(QPointF(x_, -2 - sh));
    clip->addSublayer(holder);
    overlay_->show();
    move(*holder, QPointF(x_, -0.2 * sh), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<HeartScene> self = weak_from_this();
    sceneStep(self, kThrowAt, [](HeartScene& s) { s.throwHeart(); });
    sceneStep(self, kArrival, [](HeartScene& s) { s.arrive(); });
    // The character sinks 0.35 s after the heart has arrived; the heart waits on without it.
    sceneStep(self, 2.3, [holder, x = x_, sh](HeartScene&) {
        move(*holder, QPointF(x, -4 - sh), 0.35, Timing::EaseIn);
    });
    // This step stays queued after a catch, so drop() has to check for itself that there is still
    // something to drop.
    sceneStep(self, kArrival + kDropAfter, [](HeartScene& s) { s.drop(); });
}

void HeartScene::throwHeart() {
    if (!overlay_) return;
    puppet_->squash(0.05);
    Sfx::play("Blow", 0.35f);
    // The holder's resting offset of -0.2 of the height has to match the one in play(). With floor
    // 0 and a height of 200, the heart starts at -40 + 120 = 80.
    const QSizeF size = puppet_->size();
    // From the character's mouth.
    const QPointF start(x_ + 0.12 * size.width(),
                        floor_ - 0.2 * size.height() + 0.6 * size.height());
    // The pointer is read now, not in play(), so the heart aims at where it is at the throw; later
    // moves don't change the goal.
    target_ = target(Screens::cursor(), frame_, floor_);

    flying_ = Hearts::layer(heartSize(), scale_);
    flying_->setPosition(target_);
    overlay_->root()->addSublayer(flying_);
    // The control point lies 160 above the higher end, so the heart flies in an arc even when both
    // ends are level.
    const QPointF control((start.x() + target_.x()) / 2, std::max(start.y(), target_.y()) + 160);
    LayerAnimation fly;
    fly.type = LayerAnimation::Type::Keyframe;
    fly.keyPath = "position";
    fly.duration = kFlight;
    // The kit has no path animations: the curve is sampled with the timing
    // applied to its parameter, and each short piece is linear.
    constexpr int kPieces = 40;
    for (int i = 0; i <= kPieces; ++i) {
        fly.values << quad(start, control, target_,
                           timingCurve(Timing::EaseInEaseOut, double(i) / kPieces));
    }
    // One timing for each gap between values: the loop above adds 41 points, which make 40 pieces.
    fly.timingFunctions = QList<Timing>(kPieces, Timing::Linear);
    flying_->addAnimation(fly, "fly");
    // Same duration and easing as the flight, so size and position advance together.
    LayerAnimation grow;
    grow.keyPath = "transform.scale";
    grow.from = 0.3;
    grow.to = 1.0;
    grow.duration = kFlight;
    grow.hasTiming = true;
    grow.timingFunctions = {Timing::EaseInEaseOut};
    flying_->addAnimation(grow, "grow");
}

void HeartScene::arrive() {
    if (!overlay_) return;
    // The window is larger than the heart to leave room for its beat and bob: a heart of 46 gets a
    // window of 73.6.
    const double g = 1.6 * heartSize();
    const QPointF centre(g / 2, g / 2);
    // target_ is local to the overlay; adding the frame's origin turns it into the global position
    // a window needs.
    catcher_ = StageWindow::make(QRectF(frame_.topLeft() + target_ - centre, QSizeF(g, g)),
                                 WindowLevel::aboveMenuBar, true);
    LayerPtr heart = Hearts::layer(heartSize(), scale_);
    heart->setPosition(centre);
    catcher_->root()->addSublayer(heart);

    StageView& view = catcher_->stageView();
    // Only a circle around the heart takes the click, not the window's corners: for a heart of 46
    // the radius is 27.6.
    const double radius = 0.6 * heartSize();
    view.setHitArea([centre, radius](QPointF p) { return QLineF(p, centre).length() <= radius; });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    // The scene owns the window that holds this handler, so a strong reference here would keep
    // both alive in a cycle.
    const std::weak_ptr<HeartScene> self = weak_from_this();
    view.onClick = [self](QPointF) {
        if (auto s = self.lock()) s->catchHeart();
    };
    // The new heart is shown before the flying one is removed, so there is no moment without a
    // heart.
    catcher_->show();
    if (flying_) flying_->removeFromSuperlayer();
    flying_.reset();

    // It beats and bobs until it is caught or dropped.
    keyframes(*heart, "transform",
              {LayerTransform::identity(), LayerTransform::scale(1.1), LayerTransform::identity()},
              0.9, AnimationForever);
    keyframes(*heart, "position", {centre, centre + QPointF(0, 4), centre}, 1.4, AnimationForever);
}

std::function<void()>& HeartScene::caughtHook() {
    return Services::get<Hooks>().caught;
}

// caught_ is set first, so a second click or the queued drop() finds the scene decided and
// returns.
void HeartScene::catchHeart() {
    if (!overlay_ || caught_ || finished_) return;
    caught_ = true;
    if (catcher_) catcher_->dismiss();
    catcher_.reset();
    Sfx::play("Pop", 0.6f);
    if (caughtHook()) caughtHook()();
    Hearts::burst(target_, *overlay_->root(), scale_);
    Effects::caption(T("Yakaladın! Ona bir parıltı gitti ✨"), target_ + QPointF(0, 48),
                     *overlay_->root(), scale_);
    // Leaves the overlay up for 2 s, longer than the 0.8 s after which the last burst heart is
    // removed.
    sceneStep(weak_from_this(), 2, [](HeartScene& s) { s.finish(); });
}

// The falling heart is a new one in the overlay, since the small window has no room for a fall of
// 140. The fall takes 0.9 s and the scene ends at 1 s.
void HeartScene::drop() {
    if (!overlay_ || caught_ || finished_) return;
    if (catcher_) catcher_->dismiss();
    catcher_.reset();
    LayerPtr heart = Hearts::layer(heartSize(), scale_);
    heart->setPosition(target_);
    overlay_->root()->addSublayer(heart);
    move(*heart, target_ + QPointF(20, -140), 0.9, Timing::EaseIn);
    animate(*heart, "opacity", 0.0, 0.9, Timing::EaseIn);
    animate(*heart, "transform.scale", 0.5, 0.9, Timing::EaseIn);
    sceneStep(weak_from_this(), 1, [](HeartScene& s) { s.finish(); });
}

// Steps still queued after this find overlay_ empty and return. For a catch at 3 s, the scene
// finishes at 5 s and drop() still comes at 6.45 s.
void HeartScene::finish() {
    if (finished_) return;
    finished_ = true;
    if (catcher_) catcher_->dismiss();
    if (overlay_) overlay_->dismiss();
    catcher_.reset();
    overlay_.reset();
    // The callback is moved out before the call, so it runs at most once and no longer depends on
    // the member.
    if (auto done = std::exchange(done_, nullptr)) done();
}
