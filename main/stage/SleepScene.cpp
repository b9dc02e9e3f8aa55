/*
 * Plays a fixed timeline: the sleeping puppet fades in while it sinks to the bottom edge, then
 * delayed steps squash it, start its breathing, float three Z's and fade it out. The steps use the
 * window and puppet made at the start of play, so the one that calls end comes last, at 4.0 s.
 */
#include "stage/SleepScene.h"

#include "stage/Anim.h"
#include "stage/Effects.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <algorithm>

SleepScene::SleepScene() = default;
SleepScene::~SleepScene() = default;

void SleepScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::cursorScreen();
    const double k = Sprites::k();
    const QRectF& f = screen.frame;
    const double w = 320 * k, h = 220 * k;
    // The shift left of centre is the smaller of two limits: on a frame 1000 wide with k = 1 it is
    // min(220, 300) = 220.
    const double middle = f.center().x() - std::min(0.22 * f.width(), 300 * k);
    makeWindow(QRectF(middle - w / 2, Geo::bottomEdge(screen), w, h), WindowLevel::status, false);

    makePuppet(Pose::sleep, QPointF(0.5, 0), screen.backingScale);
    const double sw = puppet_->size().width(), sh = puppet_->size().height();
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(w / 2, 50 * k + 2));
    holder->setOpacity(0);
    win_->root()->addSublayer(holder);
    win_->show();
    animate(*holder, "opacity", 1.0, 0.3);
    move(*holder, QPointF(w / 2, 2), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<SleepScene> self = weak_from_this();
    sceneStep(self, 0.5, [](SleepScene& s) {
        s.puppet_->squash(0.06);
        Sfx::play("Purr", 0.25f);
    });
    sceneStep(self, 0.9, [](SleepScene& s) { s.puppet_->breathe(); });
    // Above the sleeping head.
    const QPointF z(w / 2 - 0.2 * sw, 2 + 0.85 * sh);
    const double sizes[] = {12, 15, 18};
    const double times[] = {0.9, 1.6, 2.3};
    for (int i = 0; i < 3; ++i) {
        sceneStep(self, times[i],
                  [z, size = sizes[i] * k, scale = screen.backingScale](SleepScene& s) {
                      Effects::floatZ(z, *s.win_->root(), size, scale);
                  });
    }
    // Fades from 3.4 to 3.9 s, so the puppet is invisible before the last step ends the scene.
    sceneStep(self, 3.4, [=](SleepScene&) { animate(*holder, "opacity", 0.0, 0.5); });
    sceneStep(self, 4.0, [](SleepScene& s) { s.end(); });
}
