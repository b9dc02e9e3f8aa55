/*
 * Plays one short timed act at the bottom of the screen: a small window opens, the sprite slides
 * up into it, swings and slides out again below. play() sets up the window and puppet, then queues
 * the later steps by their delay from the start.
 */
#include "stage/PeekScene.h"

#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <algorithm>

PeekScene::PeekScene() = default;
PeekScene::~PeekScene() = default;

void PeekScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::cursorScreen();
    const double k = Sprites::k();
    const double b = Geo::bottomEdge(screen);
    const QRectF& f = screen.frame;

    const double w = 260 * k, h = 240 * k;
    // The shift right of the middle is capped at the window's width: with w = 260, a 1000-point
    // screen gives 200 and a 1440-point one gives 260, not 288.
    const double x = f.center().x() + std::min(0.2 * f.width(), w) - w / 2;
    makeWindow(QRectF(x, b, w, h), WindowLevel::status, false);

    makePuppet(Pose::peek, QPointF(0.5, 0), screen.backingScale);
    const double sh = puppet_->size().height();
    const LayerPtr holder = puppet_->holder();
    // Anchored at its bottom centre with y upwards, the sprite starts with its top 2 points below
    // the window, out of sight.
    holder->setPosition(QPointF(w / 2, -2 - sh));
    win_->root()->addSublayer(holder);

    win_->show();
    Sfx::play("Pop", 0.25f);
    // Our peek figures grip the sprite's bottom row with their hands, so the
    // whole sprite rises: the hands come to rest on the screen's bottom edge.
    move(*holder, QPointF(w / 2, 0), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<PeekScene> self = weak_from_this();
    sceneStep(self, 0.9, [](PeekScene& s) { s.puppet_->swing({0.07, -0.06, 0.04, -0.02}, 1.4); });
    // The slide takes 0.35 s and is over at 2.75, before end() at 2.85.
    sceneStep(self, 2.4,
              [=](PeekScene&) { move(*holder, QPointF(w / 2, -4 - sh), 0.35, Timing::EaseIn); });
    sceneStep(self, 2.85, [](PeekScene& s) { s.end(); });
}
