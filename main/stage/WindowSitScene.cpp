#include "stage/WindowSitScene.h"

#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <algorithm>

namespace {

double top(const QRectF& r) {
    return r.y() + r.height();
}

// Our figures leave the sprite's lowest 8 rows empty: a sitting one rests
// on row 322 of 330, a standing one on row 392 of 400. On a window that much
// hangs below the edge, so that the seat and then the feet lie on the edge.
constexpr double kSeatMargin = 8.0 / 330.0;
constexpr double kFeetMargin = 8.0 / 400.0;

// A quadratic curve's point at u in [0, 1].
QPointF quad(QPointF a, QPointF control, QPointF b, double u) {
    const double v = 1 - u;
    return v * v * a + 2 * v * u * control + u * u * b;
}

}  // namespace

WindowSitScene::WindowSitScene() = default;
WindowSitScene::~WindowSitScene() = default;

WindowSitScene::Seat WindowSitScene::seat(double sh) {
    const Screen screen = Geo::cursorScreen();
    Seat seat{QPointF(screen.frame.center().x() - 250, Geo::bottomEdge(screen)), false};
    const auto front = Geo::frontWindowFrame();
    if (!front) return seat;
    for (const Screen& s : Screens::all()) {
        if (!s.frame.intersects(*front)) continue;
        // Room above the window for the character, else the default seat.
        if (top(s.visibleFrame) > top(*front) + 0.8 * sh) {
            seat = {
                QPointF(std::max(front->x() + 70, front->x() + front->width() - 130), top(*front)),
                true};
        }
        break;
    }
    return seat;
}

void WindowSitScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::cursorScreen();
    const double k = Sprites::k();
    makePuppet(Pose::sit, QPointF(0.5, 0), screen.backingScale);
    const double sh = puppet_->size().height();
    const Seat seat = WindowSitScene::seat(sh);

    // The floating level: above ordinary windows, below the menu bar and other overlays.
    makeWindow(QRectF(seat.point.x() - 110 * k, seat.point.y() - 160 * k, 320 * k, 400 * k),
               WindowLevel::floating, false);
    const double r = 160 * k - (seat.onWindow ? kSeatMargin * sh : 0);
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(110 * k, r + 80 * k));
    holder->setOpacity(0);
    win_->root()->addSublayer(holder);
    win_->show();
    animate(*holder, "opacity", 1.0, 0.12);
    move(*holder, QPointF(110 * k, r), 0.3, Timing::EaseInEaseOut, Spring::bouncy);

    const std::weak_ptr<WindowSitScene> self = weak_from_this();
    sceneStep(self, 0.35, [](WindowSitScene& s) {
        s.puppet_->squash(0.1);
        Sfx::play("Pop", 0.3f);
    });
    sceneStep(self, 1.0, [](WindowSitScene& s) {
        s.puppet_->swing({0.035, -0.03, 0.025, -0.02, 0.01}, 2.0);
    });
    sceneStep(self, 3.2, [=](WindowSitScene& s) {
        // Stands up on the edge to wave.
        s.puppet_->setPose(Pose::wave);
        const double feet = seat.onWindow ? kFeetMargin * s.puppet_->size().height() : 0;
        holder->removeAnimation("position");
        holder->setPosition(QPointF(110 * k, 160 * k - feet));
        s.puppet_->squash(0.08);
    });
    sceneStep(self, 3.5, [](WindowSitScene& s) {
        s.puppet_->swing({0.07, -0.05, 0.07, -0.05, 0.02}, 1.1);
    });
    sceneStep(self, 4.7, [=](WindowSitScene&) {
        // A hop away along a quadratic curve, over and down past the edge.
        const QPointF p = holder->position();
        const QPointF end(p.x() + 150 * k, p.y() - 220 * k);
        const QPointF control(p.x() + 70 * k, p.y() + 90 * k);
        LayerAnimation hop;
        hop.type = LayerAnimation::Type::Keyframe;
        hop.keyPath = "position";
        hop.duration = 0.75;
        // The kit has no path animations: the curve is sampled with the
        // ease-in applied to its parameter, and each short piece is linear.
        constexpr int kPieces = 30;
        for (int i = 0; i <= kPieces; ++i) {
            hop.values << quad(p, control, end, timingCurve(Timing::EaseIn, double(i) / kPieces));
        }
        hop.timingFunctions = QList<Timing>(kPieces, Timing::Linear);
        holder->setPosition(end);
        holder->addAnimation(hop, "hop");
        animate(*holder, "transform.rotation.z", -0.5, 0.75, Timing::EaseIn);
        animate(*holder, "opacity", 0.0, 0.75, Timing::EaseIn);
    });
    sceneStep(self, 5.5, [](WindowSitScene& s) { s.end(); });
}
