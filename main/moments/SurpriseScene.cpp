/*
 * Brings the puppet and a gift box up from below the window, then waits for whichever comes first:
 * a click, which pops the lid and hands the gift to SurpriseReveal, or the park step or hurry(),
 * which put it in GiftTray. Both ends share opened_, so the first one settles the gift and a later
 * one returns early. Both finish through exit(), which lowers the puppet and ends the scene.
 */
#include "moments/SurpriseScene.h"

#include "moments/GiftBox.h"
#include "moments/GiftTray.h"
#include "moments/SurpriseReveal.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/Snapshots.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sprites.h"
#include "stage/Toast.h"

#include <QCursor>

SurpriseScene::SurpriseScene(Surprise surprise) : surprise_(std::move(surprise)) {}
SurpriseScene::~SurpriseScene() = default;

void SurpriseScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen s = Geo::primary();
    const double k = Sprites::k();
    makePuppet(Pose::carry, QPointF(0.5, 0), s.backingScale);
    const double h = height_ = puppet_->size().height();
    const double W = 300 * k, H = h + 116;
    // The window is 300k wide and centred 200k from the right edge, so 50k stays free: with k = 1
    // and a right edge at 1440 it spans 1090 to 1390.
    const double centre = s.frame.right() - 200 * k;
    makeWindow(QRectF(centre - W / 2, Geo::bottomEdge(s), W, H), WindowLevel::status, true);
    emit NotificationHub::shared().vendrixArrived();

    const LayerPtr& holder = puppet_->holder();
    holder->setPosition(QPointF(W / 2, -56 - h - 4));
    win_->root()->addSublayer(holder);
    auto [box, lid] = GiftBox::make(s.backingScale);
    box_ = box;
    lid_ = lid;
    box_->setAnchorPoint(QPointF(0.5, 0));
    // The box starts 0.93h above the holder and comes to rest at the same distance (0.85h against
    // -0.08h), so with equal timing the two rise as one.
    box_->setPosition(QPointF(W / 2, holder->position().y() + 0.93 * h));
    win_->root()->addSublayer(box_);
    win_->show();
    move(*holder, QPointF(W / 2, -0.08 * h), 0.3, Timing::EaseInEaseOut, Spring::soft);
    move(*box_, QPointF(W / 2, 0.85 * h), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<SurpriseScene> self = weak_from_this();
    sceneStep(self, 0.9, [s, h](SurpriseScene& scene) {
        if (!scene.win_) return;
        const QRectF f = scene.win_->frame();
        Toast::show(T("🎁 Sana bir sürpriz var · kutuya tıkla"),
                    QPointF(f.center().x(), f.y() + 0.85 * h + 56 + 14), s);
    });
    // The first wiggle starts at 1.4 s and the eighth at 16.8 s, lasting 0.5 s, so they are over
    // before parking at 20 s.
    for (int j = 0; j < 8; ++j) {
        sceneStep(self, 1.4 + 2.2 * j, [](SurpriseScene& scene) {
            if (scene.opened_) return;
            keyframes(*scene.box_, "transform",
                      {LayerTransform::rotationZ(0), LayerTransform::rotationZ(0.14),
                       LayerTransform::rotationZ(-0.12), LayerTransform::rotationZ(0.08),
                       LayerTransform::rotationZ(0)},
                      0.5, 0, "transform");
        });
    }
    sceneStep(self, kParkAfter, [](SurpriseScene& scene) { scene.park(); });

    StageView& view = win_->stageView();
    const LayerPtr boxLayer = box_;
    // The frames are read at each query, not copied here, so the hit area follows the layers as
    // they move.
    view.setHitArea([boxLayer, holder](QPointF p) {
        return boxLayer->frame().adjusted(-10, -10, 10, 10).contains(p) ||
               holder->frame().contains(p);
    });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    view.onClick = [self](QPointF) {
        if (auto scene = self.lock()) scene->click();
    };
}

void SurpriseScene::click() {
    if (opened_ || !win_) return;
    // Set first, so that a second click, the pending wiggles and the park step leave this gift
    // alone.
    opened_ = true;
    if (Snapshots::on()) logLine("surprise opened by click");
    const QRectF f = win_->frame();
    const QPointF at(f.x() + box_->position().x(), f.y() + box_->position().y() + 28);
    GiftBox::pop(*lid_, *box_, Geo::primary(), at);
    puppet_->setPose(Pose::armsUp);
    puppet_->squash(0.08);
    // The delayed reveal holds copies of the gift and the point, not the scene, so it does not
    // depend on the scene living on.
    const Surprise gift = surprise_;
    wait(0.35, [gift, at] { SurpriseReveal::open(gift, at); });
    const std::weak_ptr<SurpriseScene> self = weak_from_this();
    sceneStep(self, 0.9, [](SurpriseScene& scene) {
        animate(*scene.box_, "opacity", 0.0, 0.3, Timing::EaseInEaseOut);
    });
    exit(1.6);
}

void SurpriseScene::park() {
    if (opened_ || !win_) return;
    // Here opened_ means that the gift is settled: opened() is true for a parked gift too, and a
    // late click does nothing.
    opened_ = true;
    if (Snapshots::on()) logLine("surprise → shelf");
    animate(*box_, "opacity", 0.0, 0.3, Timing::EaseInEaseOut);
    GiftTray::shared().add(surprise_, true);
    const QRectF f = win_->frame();
    Toast::show(T("🎁 Sürpriz sol altta seni bekliyor"),
                QPointF(f.center().x(), f.y() + 0.85 * height_ + 20), Geo::primary());
    exit(0.4);
}

void SurpriseScene::exit(double delay) {
    const std::weak_ptr<SurpriseScene> self = weak_from_this();
    sceneStep(self, delay, [](SurpriseScene& scene) {
        if (!scene.win_) return;
        const double W = scene.win_->frame().width();
        move(*scene.puppet_->holder(), QPointF(W / 2, -4 - scene.height_), 0.4, Timing::EaseIn);
        scene.win_->stageView().refreshHitArea();
    });
    // The move takes 0.4 s, so the scene ends 0.1 s after it: 2.1 s after a click, 0.9 s after
    // parking.
    sceneStep(self, delay + 0.5, [](SurpriseScene& scene) { scene.end(); });
}
