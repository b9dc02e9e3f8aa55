/*
 * Stages a timed act in a window of its own at the top of the screen. play() lays everything out
 * in that window's coordinates, with y up: a clipping layer that ends where the open lip does, the
 * lip itself, and the puppet inside the clip. It then schedules the steps in one go, and the last
 * of them ends the scene.
 */
#include "stage/NotchScene.h"

#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/NotchLip.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"


NotchScene::NotchScene() = default;
NotchScene::~NotchScene() = default;

void NotchScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::notchScreen().value_or(Geo::cursorScreen());
    const double k = Sprites::k();
    const double screenTop = screen.frame.y() + screen.frame.height();
    const auto real = Geo::notchRect(screen);
    const double m = Geo::menuBarHeight(screen);
    const QRectF n =
        real.value_or(QRectF(screen.frame.center().x() - NotchLip::kDrawnNotchWidth / 2,
                             screenTop - m, NotchLip::kDrawnNotchWidth, m));

    const double w = 320 * k, h = 300 * k;
    makeWindow(QRectF(n.center().x() - w / 2, screenTop - h, w, h), WindowLevel::aboveMenuBar,
               false);
    Layer& root = *win_->root();

    // The open lip's bottom edge: the character shows only below it.
    const double c = h - n.height() - NotchLip::kOverhang;
    LayerPtr clip = plain();
    clip->setAnchorPoint(QPointF(0, 0));
    clip->setFrame(QRectF(0, 0, w, c));
    clip->setMasksToBounds(true);
    root.addSublayer(clip);

    // Closed, the lip hides behind a real notch, or wholly above the window.
    const double lipHeight = n.height() + NotchLip::kOverhang;
    const double lipX = n.x() - win_->frame().x();
    // The lip travels between y0 and c. Over a real notch 32 tall, y0 is h - 32 and c is h - 39,
    // so it slides down by 7; a drawn one starts 2 above the window.
    const double y0 = real ? h - n.height() : h + 2;
    LayerPtr lip = plain(LayerKind::Shape);
    lip->setAnchorPoint(QPointF(0, 0));
    lip->setBounds(QRectF(0, 0, n.width(), lipHeight));
    lip->setPath(NotchLip::tab(n.width(), lipHeight, 12));
    lip->setFillColor(Qt::black);
    lip->setPosition(QPointF(lipX, y0));
    root.addSublayer(lip);

    makePuppet(Pose::armsUp, QPointF(0.5, 1), screen.backingScale);
    const double sh = puppet_->size().height();
    // The holder is placed by its top centre, so this height leaves the puppet's lower edge 4
    // above the clip, out of sight.
    const QPointF hidden(w / 2, c + sh + 4);
    puppet_->holder()->setPosition(hidden);
    clip->addSublayer(puppet_->holder());

    win_->show();
    move(*lip, QPointF(lipX, c), 0.3, Timing::EaseInEaseOut, Spring::snappy);

    const std::weak_ptr<NotchScene> self = weak_from_this();
    const LayerPtr holder = puppet_->holder();
    sceneStep(self, 0.3, [=](NotchScene&) {
        Sfx::play("Pop", 0.35f);
        // It drops and hangs with its top 12k tucked under the lip.
        move(*holder, QPointF(w / 2, c + 12 * k), 0.3, Timing::EaseInEaseOut, Spring::bouncy);
    });
    sceneStep(self, 0.9, [](NotchScene& s) { s.puppet_->swing({0.16, -0.1, 0.05, -0.02}, 1.2); });
    sceneStep(self, 2.2, [=](NotchScene&) {
        move(*holder, QPointF(w / 2, c + 3 * k), 0.14, Timing::EaseOut);
    });
    // The moves from 2.2 on end before the next step: 2.2 + 0.14 is 2.34, 2.35 + 0.28 is 2.63 and
    // 2.7 + 0.22 is 2.92. Lengthening one means shifting the times after it.
    sceneStep(self, 2.35, [=](NotchScene&) { move(*holder, hidden, 0.28, Timing::EaseIn); });
    sceneStep(self, 2.7, [=](NotchScene&) { move(*lip, QPointF(lipX, y0), 0.22, Timing::EaseIn); });
    sceneStep(self, 3.1, [](NotchScene& s) { s.end(); });
}
