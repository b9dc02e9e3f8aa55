/*
 * Plays a scene of about 3.4 s: a puppet rises from below its window's bottom edge, squashes once,
 * sends up hearts and sinks again. play() builds the window and the puppet first, then schedules
 * the steps, whose times count from the same moment. The steps hold the scene weakly, so a
 * shared_ptr must own it before play() is called; end() comes last.
 */
#include "stage/WalkScene.h"

#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sprites.h"

#include <QRandomGenerator>

namespace {

double uniform(double lo, double hi) {
    return lo + (hi - lo) * QRandomGenerator::global()->generateDouble();
}

}  // namespace

WalkScene::WalkScene() = default;
WalkScene::~WalkScene() = default;

void WalkScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::primary();
    const double k = Sprites::k();
    const QSizeF s = Sprites::size(Pose::missYou);
    makeWindow(QRectF(screen.visibleFrame.x(), Geo::bottomEdge(screen), 120 * k + s.width(),
                      110 * k + s.height()),
               WindowLevel::status, false);

    makePuppet(Pose::missYou, QPointF(0.5, 0), screen.backingScale);
    const double sw = puppet_->size().width(), sh = puppet_->size().height();
    // The puppet is placed by the middle of its bottom edge, so half its width is added to leave
    // 28 * k free at its left.
    const double x = 28 * k + 0.5 * sw;
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(x, -2 - sh));
    win_->root()->addSublayer(holder);
    win_->show();
    move(*holder, QPointF(x, 2), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<WalkScene> self = weak_from_this();
    sceneStep(self, 0.45, [](WalkScene& s) { s.puppet_->squash(0.08); });
    for (double t : kHeartTimes) {
        sceneStep(self, t, [scale = screen.backingScale](WalkScene& s) { s.riseHeart(scale); });
    }
    // The sinking ends at 2.9 + 0.35 = 3.25 s, before end() takes the window away at 3.4 s.
    sceneStep(self, 2.9,
              [=](WalkScene&) { move(*holder, QPointF(x, -4 - sh), 0.35, Timing::EaseIn); });
    sceneStep(self, 3.4, [](WalkScene& s) { s.end(); });
}

void WalkScene::riseHeart(double scaleFactor) {
    if (!win_ || !puppet_) return;
    const double k = Sprites::k();
    const QList<QColor>& palette = Hearts::palette();
    LayerPtr heart = Hearts::layer(
        18 * k, scaleFactor, palette[QRandomGenerator::global()->bounded(int(palette.size()))]);
    const QPointF holder = puppet_->holder()->position();
    const QPointF start(holder.x() + uniform(-14, 14),
                        holder.y() + 0.95 * puppet_->size().height());
    heart->setPosition(start);
    heart->setOpacity(0);  // seen only through its keyframes
    win_->root()->addSublayer(heart);
    move(*heart, QPointF(start.x() + uniform(-20, 20), start.y() + 70 * k), 1.5, Timing::EaseOut);
    keyframes(*heart, "opacity", {0.0, 1.0, 1.0, 0.0}, 1.5);
    // The last heart's removal is due at 2.2 + 1.6 = 3.8 s, after end(), so the step must neither
    // count on the layer nor keep it alive.
    std::weak_ptr<Layer> weak = heart;
    wait(1.6, [weak] {
        if (auto h = weak.lock()) h->removeFromSuperlayer();
    });
}

void WalkScene::end() {
    dismiss();
    puppet_.reset();
    complete();
}
