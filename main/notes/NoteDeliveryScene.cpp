/*
 * Flies a reminder's card across an overlay window covering the screen, then swaps it for a
 * reading card at the same spot. The chosen style sends play down the quick or the full path; both
 * end in handOff, which passes the completion callback on to the reading card. Layers on the
 * overlay are placed relative to the screen's corner, while the reading card takes a global point.
 * Timed steps reach the scene through weak pointers, so it must already be owned by a shared_ptr
 * when played.
 */
#include "notes/NoteDeliveryScene.h"

#include "notes/EnvelopeOpening.h"
#include "notes/PinBoard.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

NoteDeliveryScene::NoteDeliveryScene(Reminder reminder) : reminder_(std::move(reminder)) {}
// Defined here because the header only declares Puppet, and destroying the unique_ptr to it needs
// the full type.
NoteDeliveryScene::~NoteDeliveryScene() = default;

void NoteDeliveryScene::play(std::function<void()> done) {
    const Screen screen = Geo::primary();
    overlay_ = StageWindow::make(screen.frame, WindowLevel::status, false);
    const QPointF target = ReadingCard::readingPoint(screen);
    emit NotificationHub::shared().vendrixArrived();
    style_ = DeliveryPolicy::style(reminder_);
    if (*style_ == DeliveryPolicy::Style::quick)
        playQuick(target, screen, std::move(done));
    else
        playFull(target, screen, std::move(done));
}

void NoteDeliveryScene::playQuick(QPointF target, const Screen& screen,
                                  std::function<void()> done) {
    auto card = std::make_shared<NoteCardView>(reminder_, screen.backingScale);
    // The heart's anchor is global, so the screen's corner is taken off: on a screen starting at
    // (1440, 0), an anchor at (2000, 880) becomes (560, 880).
    card->layer()->setPosition(Geo::heartAnchor(screen) - screen.frame.topLeft());
    card->layer()->setTransform(LayerTransform::scale(0.15));
    overlay_->root()->addSublayer(card->layer());
    overlay_->show();
    Sfx::play("Pop", 0.35f);

    const double tilt = PinBoard::tilt(reminder_.id);
    // The flight ends at 0.15 + 0.45 = 0.60 s, just ahead of the hand-off at 0.62, so the card is
    // at rest when it is replaced.
    wait(0.15, [card, target, tilt] {
        move(*card->layer(), target, 0.45, Timing::EaseOut);
        animate(*card->layer(), "transform", LayerTransform::rotationZ(tilt), 0.45,
                Timing::EaseOut);
    });
    const std::weak_ptr<NoteDeliveryScene> weak = weak_from_this();
    wait(kQuickHandOff, [weak, card, target, screen, done = std::move(done)]() mutable {
        if (auto self = weak.lock()) self->handOff(card, target, screen, std::move(done));
    });
}

void NoteDeliveryScene::playFull(QPointF target, const Screen& screen, std::function<void()> done) {
    DeliveryPolicy::recordFull(reminder_.kind);
    const QRectF& f = screen.frame;
    const double floor = Geo::bottomEdge(screen) - f.y();

    // The figure is cut off at the floor and seems to rise from behind it.
    LayerPtr stage = plain();
    stage->setFrame(QRectF(0, floor, f.width(), f.height() - floor));
    stage->setMasksToBounds(true);
    overlay_->root()->addSublayer(stage);

    const bool carry = reminder_.kind == Reminder::Kind::calendar;
    puppet_ = std::make_unique<Puppet>(carry ? Pose::carry : Pose::envelope, QPointF(0.5, 0),
                                       screen.backingScale);
    const double h = puppet_->size().height();
    const double x = f.width() - 300 * Sprites::k();
    // Measured from the floor, so a negative value leaves the figure's lower part masked. With h =
    // 200 the envelope pose starts hidden at -202 and rests at -24.
    const double restY = (carry ? -0.05 : -0.12) * h;
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(x, -2 - h));
    stage->addSublayer(holder);

    overlay_->show();
    move(*holder, QPointF(x, restY), 0.3, Timing::EaseInEaseOut, Spring::soft);

    // Back to overlay coordinates, in which the card flies. With floor 0 and h = 200, the envelope
    // pose has its feet at -24 and the hand at 56.
    const double feet = floor + restY;
    // Our figures hold the envelope in both hands, in the middle of the body.
    const QPointF hand = carry ? QPointF(x, feet + h + 18) : QPointF(x, feet + 0.4 * h);
    const bool partner = reminder_.kind == Reminder::Kind::partner;
    const std::weak_ptr<NoteDeliveryScene> weak = weak_from_this();

    sceneStep(weak, kFullPulse,
              [hand, target, screen, partner, done = std::move(done)](NoteDeliveryScene& s) {
                  if (!s.overlay_) return;
                  Sfx::play("Pop", 0.4f);
                  s.puppet_->pulse(0.06);
                  const std::weak_ptr<NoteDeliveryScene> weak = s.weak_from_this();
                  if (partner) {
                      EnvelopeOpening::run(
                          s.reminder_, hand, 0.12, target, s.overlay_->root(), screen.backingScale,
                          [weak, target, screen, done](std::shared_ptr<NoteCardView> card) {
                              if (auto self = weak.lock())
                                  self->handOff(card, target, screen, done);
                          });
                      return;
                  }
                  auto card = std::make_shared<NoteCardView>(s.reminder_, screen.backingScale);
                  card->layer()->setPosition(hand);
                  card->layer()->setTransform(LayerTransform::scale(0.1));
                  s.overlay_->root()->addSublayer(card->layer());
                  move(*card->layer(), target, 0.45, Timing::EaseOut);
                  animate(*card->layer(), "transform",
                          LayerTransform::rotationZ(PinBoard::tilt(s.reminder_.id)), 0.45,
                          Timing::EaseOut);
                  wait(0.47, [weak, card, target, screen, done] {
                      if (auto self = weak.lock()) self->handOff(card, target, screen, done);
                  });
              });
    // For notes not from the partner the figure is down at 1.5 + 0.35 = 1.85 s, just before the
    // overlay goes at 0.8 + 0.47 + 0.6 = 1.87 s. The check covers a teardown that has already
    // dropped the puppet.
    sceneStep(weak, partner ? 2.2 : 1.5, [x, h](NoteDeliveryScene& s) {
        if (!s.puppet_) return;
        move(*s.puppet_->holder(), QPointF(x, -4 - h), 0.35, Timing::EaseIn);
    });
}

// Before the hand-off there is no reading card, so only the flag is kept and handOff calls this
// again. Afterwards the card goes into standing_ before the callback runs, because the callback
// may release the scene and reading_ with it.
void NoteDeliveryScene::hurry() {
    hurried_ = true;
    if (!reading_ || !finish_ || !*finish_) return;
    *standing_ = reading_;
    std::exchange(*finish_, nullptr)();
}

void NoteDeliveryScene::handOff(const std::shared_ptr<NoteCardView>& card, QPointF target,
                                const Screen& screen, std::function<void()> done) {
    const QPointF centre = target + screen.frame.topLeft();
    const std::weak_ptr<NoteDeliveryScene> weak = weak_from_this();
    // The callback and the standing card sit in shared boxes, so the card's finish can reach them
    // after the scene is destroyed.
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    auto standing = std::make_shared<std::shared_ptr<ReadingCard>>();
    finish_ = finish;
    standing_ = standing;
    reading_ = ReadingCard::make(reminder_, centre, screen, [weak, finish, standing] {
        if (auto self = weak.lock()) self->reading_.reset();
        // A card left standing by a hurried scene lets itself go on a later turn.
        if (*standing) wait(0, [card = std::exchange(*standing, nullptr)] {});
        if (*finish) std::exchange(*finish, nullptr)();
    });
    reading_->start();
    // Replays a hurry that came during the flight, which needs reading_, finish_ and standing_
    // set. The callers' locked pointer keeps the scene alive for the rest of this method, even if
    // done releases it.
    if (hurried_) hurry();
    // The reading card draws the same card at the same place in its own window.
    card->layer()->removeFromSuperlayer();
    sceneStep(weak, kOverlayAfterHandOff, [](NoteDeliveryScene& s) {
        if (s.overlay_) s.overlay_->dismiss();
        s.overlay_.reset();
        s.puppet_.reset();
    });
}
