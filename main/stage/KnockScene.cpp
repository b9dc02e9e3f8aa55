#include "stage/KnockScene.h"

#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Effects.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/Toast.h"

#include <QCursor>

namespace {

// Where our knocking figures' fist is, as fractions of the sprite from its
// bottom middle: right of the face, a little above half height. The rings
// belong on the fist, not on the hair.
constexpr double kFistX = 0.25, kFistY = 0.55;
// The middle of the envelope our figures hold in both hands.
constexpr double kEnvelopeX = 0.5, kEnvelopeY = 0.4;
// The risen character shows all but its lowest fifth.
constexpr double kRisen = -0.2;

}  // namespace

KnockScene::KnockScene(const QString& note, HandOff handOff)
    : note_(note.trimmed()), handOff_(std::move(handOff)) {}
KnockScene::~KnockScene() = default;

void KnockScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::primary();
    const double k = Sprites::k();
    const double b = Geo::bottomEdge(screen);
    const QRectF& f = screen.frame;
    const bool withNote = !note_.isEmpty();

    const double w = 300 * k, h = 260 * k;
    makeWindow(QRectF(f.x() + f.width() - 190 * k - w / 2, b, w, h), WindowLevel::status, withNote);

    makePuppet(Pose::knock, QPointF(0.5, 0), screen.backingScale);
    const QSizeF size = puppet_->size();
    const double sw = size.width(), sh = size.height();
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(w / 2, -2 - sh));
    win_->root()->addSublayer(holder);
    win_->show();
    move(*holder, QPointF(w / 2, kRisen * sh), 0.3, Timing::EaseInEaseOut, Spring::soft);

    const std::weak_ptr<KnockScene> self = weak_from_this();
    const QPointF fist(w / 2 + kFistX * sw, (kRisen + kFistY) * sh);
    for (double t : {0.8, 1.05, 1.5}) {
        sceneStep(self, t, [fist, scale = screen.backingScale](KnockScene& s) {
            if (!s.win_) return;
            s.puppet_->pulse(0.06);
            Effects::ripple(fist, *s.win_->root(), scale);
            Sfx::play("Tink", 0.7f);
        });
    }

    if (!withNote) {
        leave(2.5);
        return;
    }

    heldSince_ = RunLoop::now();

    // Only the character takes the click; elsewhere clicks reach the windows below.
    StageView& view = win_->stageView();
    view.setHitArea([holder](QPointF p) { return holder->frame().contains(p); });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    view.onClick = [self](QPointF) {
        if (auto s = self.lock()) s->click();
    };

    sceneStep(self, 2.0, [screen](KnockScene& s) {
        // A click during the knocks has opened the note already.
        if (!s.win_ || s.opened_) return;
        if (s.hurried_) {
            s.seal();
            return;
        }
        s.envelopeOut_ = true;
        s.puppet_->setPose(Pose::envelope);
        const LayerPtr& holder = s.puppet_->holder();
        const double w = s.win_->frame().width();
        const double sh = s.puppet_->size().height();
        holder->removeAnimation("position");
        holder->setPosition(QPointF(w / 2, kRisen * sh));
        s.win_->stageView().refreshHitArea();
        s.puppet_->squash(0.06);
        const QRectF frame = s.win_->frame();
        Toast::show(T("💌 Cama vurdu · tıkla, notu var"),
                    QPointF(frame.center().x(), frame.y() + kRisen * sh + sh + 12), screen);
    });
    sceneStep(self, kSealAfter, [](KnockScene& s) { s.seal(); });
}

void KnockScene::hurry() {
    hurried_ = true;
    if (envelopeOut_) seal();
}

void KnockScene::click() {
    if (opened_ || !win_ || !heldSince_) return;
    opened_ = true;
    const QRectF holder = puppet_->holder()->frame();
    const QSizeF size = puppet_->size();
    const QPointF from(win_->frame().x() + holder.x() + kEnvelopeX * size.width(),
                       win_->frame().y() + holder.y() + kEnvelopeY * size.height());
    if (handOff_) handOff_(note_, *heldSince_, from);
    leave(0.2);
}

void KnockScene::seal() {
    if (opened_ || !heldSince_) return;
    opened_ = true;
    if (handOff_) handOff_(note_, *heldSince_, std::nullopt);
    leave(0);
}

void KnockScene::leave(double delay) {
    const std::weak_ptr<KnockScene> self = weak_from_this();
    sceneStep(self, delay, [](KnockScene& s) {
        if (!s.win_) return;
        const double w = s.win_->frame().width();
        const double sh = s.puppet_->size().height();
        move(*s.puppet_->holder(), QPointF(w / 2, -4 - sh), 0.35, Timing::EaseIn);
        // A clickable window gives the sinking character's place back to the windows below.
        s.win_->stageView().refreshHitArea();
    });
    sceneStep(self, delay + 0.5, [](KnockScene& s) { s.end(); });
}
