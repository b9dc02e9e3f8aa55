/*
 * Runs a small physics toy: a character drops in at the top of the screen, swings, falls, bounces,
 * stands on the floor, and can be tapped, dragged or thrown until it jumps away. play() builds the
 * window and starts a fixed-step timer; step() moves the body according to mode_, while the mouse
 * handlers and timed steps change mode_ and the speeds in between. When nothing moves the timer
 * stops, and alarm_ or a touch starts it again. Once the sprite is off the screen, end() closes
 * the window and calls done_.
 */
#include "stage/PlayScene.h"

#include "platform/Lang.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/NotchLip.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/Toast.h"

#include <QCursor>
#include <QLineF>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// y grows upwards here, so the upper edge is the one QRectF itself calls bottom().
double top(const QRectF& r) {
    return r.y() + r.height();
}
double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

}  // namespace

PlayScene::PlayScene()
    : lastTouch_(RunLoop::uptime()), startedAt_(RunLoop::uptime()), downTime_(RunLoop::uptime()) {}

PlayScene::~PlayScene() = default;

Pose PlayScene::pose() const {
    return puppet_ ? puppet_->pose() : Pose::armsUp;
}

void PlayScene::play(std::function<void()> done) {
    done_ = std::move(done);
    screen_ = Geo::notchScreen().value_or(Geo::cursorScreen());
    const double k = Sprites::k();
    puppet_ = std::make_unique<Puppet>(Pose::armsUp, QPointF(0.5, 0.5), screen_->backingScale);
    const double sh = puppet_->size().height();
    // Distance from the gripping hand to the sprite's centre: 92 points for a sprite 200 high.
    hangLength_ = 0.46 * sh;

    // Big enough for the sprite to turn freely in any pose it takes.
    double diagonal = 0;
    // The list holds the poses this scene uses; one added elsewhere must be added here too, or its
    // corners may reach outside the window. A 120 x 160 sprite has a diagonal of 200 and needs a
    // box of 224.
    for (Pose p : {Pose::armsUp, Pose::wave, Pose::sit, Pose::surprised, Pose::giggle, Pose::shy}) {
        const QSizeF s = Sprites::size(p);
        diagonal = std::max(diagonal, std::hypot(s.width(), s.height()));
    }
    box_ = 24 + diagonal;

    lip_ = std::make_unique<NotchLip>(*screen_);
    const QPointF grip = lip_->gripPoint();
    handTarget_ = QPointF(grip.x(), grip.y() + 10 * k);
    // Starting a sprite's height above the screen lets the hand's pull towards handTarget_ in
    // step() bring the character in.
    hand_ = QPointF(grip.x(), top(screen_->frame) + sh);  // above the screen
    pos_ = QPointF(hand_.x() + std::sin(angle_) * hangLength_,
                   hand_.y() - std::cos(angle_) * hangLength_);

    window_ = StageWindow::make(QRectF(pos_ - QPointF(box_ / 2, box_ / 2), QSizeF(box_, box_)),
                                WindowLevel::aboveMenuBar, true);
    const LayerPtr holder = puppet_->holder();
    holder->setPosition(QPointF(box_ / 2, box_ / 2));
    window_->root()->addSublayer(holder);

    // The window and timers belong to the scene, so their callbacks hold it weakly; a strong
    // pointer would form a cycle. The scene must be owned by a shared_ptr, or these locks fail and
    // nothing moves.
    const std::weak_ptr<PlayScene> self = weak_from_this();
    StageView& view = window_->stageView();
    view.setHitArea(
        [holder](QPointF p) { return holder->frame().adjusted(10, 10, -10, -10).contains(p); });
    view.setHoverCursor(QCursor(Qt::OpenHandCursor));
    view.onMouseDown = [self](QPointF p) {
        if (auto s = self.lock()) s->mouseDown(p);
    };
    view.onMouseDragged = [self](QPointF p) {
        if (auto s = self.lock()) s->mouseDragged(p);
    };
    view.onMouseUp = [self](QPointF p) {
        if (auto s = self.lock()) s->mouseUp(p);
    };

    window_->show();
    lip_->open();

    sceneStep(self, 0.25, [](PlayScene&) { Sfx::play("Pop", 0.35f); });
    sceneStep(self, 0.45, [](PlayScene& s) { s.spin_ = 1.6; });  // a push that starts the swing
    // A drag may have taken the character off the lip before this moment; then there is nothing to
    // release.
    sceneStep(self, kLetGoAt, [](PlayScene& s) {
        if (s.mode_ == Mode::hanging) s.letGo();
    });
    stepOrigin_ = RunLoop::uptime();
    timer_.start(kStep, [self] {
        if (auto s = self.lock()) s->step();
    });
}

// Restarts the steps on the first point of the original time grid after `time`, or after now if
// that is later. With a step of 0.01, an origin of 0 and a time of 0.034, n is 4 and the alarm is
// due at 0.04. The 1e-6 keeps a time already on a grid point from being rounded down and yielding
// that same point again.
void PlayScene::resumeAfter(double time) {
    const double now = RunLoop::uptime();
    const double n = std::floor((std::max(time, now) - stepOrigin_) / kStep + 1e-6) + 1;
    const std::weak_ptr<PlayScene> self = weak_from_this();
    alarm_.startOnce(stepOrigin_ + n * kStep - now, [self] {
        auto s = self.lock();
        if (!s || !s->window_) return;
        // The timer must run before step() is called: step() may come to rest again, and
        // restIfStill() does nothing while the timer is inactive.
        s->timer_.start(kStep, [self] {
            if (auto s = self.lock()) s->step();
        });
        s->step();
    });
}

void PlayScene::wake() {
    if (!window_ || timer_.isActive()) return;
    resumeAfter(RunLoop::uptime());
}

void PlayScene::restIfStill() {
    // Standing still on the floor: nothing moves until a touch, the end of a
    // pose held for a while, or the time to leave.
    if (mode_ != Mode::idle || angle_ != 0 || !timer_.isActive()) return;
    double next = std::min(lastTouch_ + idleTimeout, startedAt_ + kTotalLimit);
    if (backToIdleAt_) next = std::min(next, *backToIdleAt_);
    timer_.stop();
    // Half a step earlier picks the grid point nearest the deadline. If that falls just before it,
    // step() finds nothing due and rests again until the next point.
    resumeAfter(next - kStep / 2);
}

// The speed is the derivative of the hanging position: at angle 0, a spin of 1.6 and a length of
// 92 give about 147 points per second sideways.
void PlayScene::letGo() {
    // The swing's tangential speed plus the hand's.
    vel_ = QPointF(std::cos(angle_), std::sin(angle_)) * (hangLength_ * spin_) + handVel_;
    maxImpact_ = 0;
    mode_ = Mode::flying;
    lip_->close();
}

void PlayScene::step() {
    if (!screen_ || !window_) return;
    const QRectF& f = screen_->frame;
    const double floor = Geo::bottomEdge(*screen_);
    // Motion advances by a fixed amount per call however late the timer is, while the deadlines
    // below use real time.
    const double dt = kStep;
    const double now = RunLoop::uptime();

    switch (mode_) {
        case Mode::hanging:
        case Mode::dragging: {
            double follow = 0.22;
            if (mode_ == Mode::dragging) {
                handTarget_ = Screens::cursor() - QPointF(0, 6);
                follow = 0.45;
            }
            // Covers a fixed share of the remaining way per step: from 100 points away, hanging
            // moves 22, then about 17.
            const QPointF newHand = hand_ + follow * (handTarget_ - hand_);
            // Smoothing over several steps keeps one jerky cursor movement from deciding the speed
            // of a throw.
            handVel_ = (newHand - hand_) / dt * 0.3 + handVel_ * 0.7;
            hand_ = newHand;
            // The body trails the hand's sideways motion on a damped spring.
            const double target = std::clamp(-0.0007 * handVel_.x(), -0.9, 0.9);
            spin_ += ((target - angle_) * 110 - 9 * spin_) * dt;
            angle_ += spin_ * dt;
            pos_ = QPointF(hand_.x() + std::sin(angle_) * hangLength_,
                           hand_.y() - std::cos(angle_) * hangLength_);
            break;
        }
        case Mode::idle:
            // Wrapping to half a turn either way makes the sprite straighten by the shorter route:
            // 6.0 becomes about -0.28, then -0.23. The snap to exactly 0 is what lets
            // restIfStill() stop the timer.
            angle_ = std::atan2(std::sin(angle_), std::cos(angle_)) * 0.8;
            if (std::abs(angle_) < 1e-3) angle_ = 0;
            if (backToIdleAt_ && now >= *backToIdleAt_) {
                backToIdleAt_.reset();
                setPose(Pose::wave);
                standOnFloor();
                puppet_->squash(0.08);
            }
            if (now - lastTouch_ > idleTimeout) {
                leave();
            } else if (now - startedAt_ > kTotalLimit) {
                leave();
            }
            break;
        case Mode::flying:
        case Mode::leaving: {
            vel_.ry() -= gravity * dt;
            angle_ += spin_ * dt;
            pos_ += vel_ * dt;
            spin_ *= 0.995;
            const QSizeF size = puppet_->size();
            const double sw = size.width(), sh = size.height();
            // pos_ is the centre, so half a sprite would do if it were upright; the whole one
            // leaves room for a tilted sprite.
            const bool offScreen = pos_.x() < f.left() - sw || pos_.x() > f.right() + sw ||
                                   pos_.y() < f.y() - sh || pos_.y() > top(f) + sh;
            if (mode_ == Mode::leaving || escaping_) {
                if (offScreen) {
                    end();
                    // end() has released window_, which the lines after the switch use.
                    return;
                }
                break;  // through walls and floor
            }
            const double hw = sw / 2, hh = sh / 2;
            if (pos_.x() - hw < f.left()) {
                pos_.setX(f.left() + hw);
                // Taking the absolute value first makes the speed point back inside whatever its
                // sign was, so the sprite cannot stick to the wall.
                vel_.setX(std::abs(vel_.x()) * 0.6);
                spin_ *= -0.6;
                puppet_->squash(0.08);
                Sfx::play("Pop", 0.15f);
            }
            if (pos_.x() + hw > f.right()) {
                pos_.setX(f.right() - hw);
                vel_.setX(-std::abs(vel_.x()) * 0.6);
                spin_ *= -0.6;
                puppet_->squash(0.08);
                Sfx::play("Pop", 0.15f);
            }
            if (pos_.y() + hh > top(f)) {
                pos_.setY(top(f) - hh);
                vel_.setY(-std::abs(vel_.y()) * 0.5);
                puppet_->squash(0.08);
                Sfx::play("Pop", 0.15f);
            }
            if (pos_.y() - hh <= floor) {
                pos_.setY(floor + hh);
                // Noted before the bounce weakens it: the final touch is always a slow one, so
                // land() judges by the hardest hit of the flight. A fall at 1000 rebounds at 420,
                // the next at about 176.
                maxImpact_ = std::max(maxImpact_, std::abs(vel_.y()));
                if (std::abs(vel_.y()) > kBounceSpeed) {
                    vel_ = QPointF(vel_.x() * 0.75, vel_.y() * -0.42);
                    puppet_->squash(0.12);
                    Sfx::play("Pop", 0.2f);
                } else {
                    land();
                }
            }
            break;
        }
    }

    // Only the window moves and the holder turns, at once: nothing animates
    // behind the simulation's back.
    window_->setFrame(QRectF(pos_ - QPointF(box_ / 2, box_ / 2), QSizeF(box_, box_)));
    puppet_->holder()->setTransform(LayerTransform::rotationZ(angle_));
    // Comes last so that the resting position is already on the window when the timer stops.
    restIfStill();
}

void PlayScene::end() {
    timer_.stop();
    alarm_.stop();
    if (lip_) lip_->close();
    if (window_) {
        window_->stageView().setHoverCursor(QCursor(Qt::ArrowCursor));
        window_->dismiss();
    }
    window_.reset();
    // done_ is emptied before the call, so a second end() cannot report twice.
    if (auto done = std::exchange(done_, nullptr)) done();
}

void PlayScene::mouseDown(QPointF p) {
    if (mode_ == Mode::leaving) return;
    downPoint_ = p;
    downTime_ = lastTouch_ = RunLoop::uptime();
    wake();
}

void PlayScene::mouseDragged(QPointF p) {
    if (!downPoint_ || mode_ == Mode::dragging || mode_ == Mode::leaving) return;
    if (QLineF(p, *downPoint_).length() > kTapDistance) startDrag();
}

// Ends a drag as a throw with the hand's smoothed speed; above escapeSpeed the character flies
// through the walls. Otherwise a short press that barely moved is a tap, and a longer one merely
// restarts the idle countdown.
void PlayScene::mouseUp(QPointF p) {
    const double now = RunLoop::uptime();
    lastTouch_ = now;
    if (mode_ == Mode::dragging) {
        window_->stageView().setHoverCursor(QCursor(Qt::OpenHandCursor));
        setPose(Pose::surprised);
        vel_ = handVel_;
        maxImpact_ = 0;
        escaping_ = length(handVel_) > escapeSpeed;
        // A throw to the right adds a negative turn: 1000 points per second changes the spin by
        // -1.5, within the limit of 8 either way.
        spin_ = std::clamp(spin_ - 0.0015 * handVel_.x(), -8.0, 8.0);
        mode_ = Mode::flying;
        if (escaping_) Sfx::play("Blow", 0.3f);
    } else if (downPoint_ && QLineF(p, *downPoint_).length() <= kTapDistance &&
               now - downTime_ < kTapSeconds) {
        tap();
    }
    downPoint_.reset();
    wake();
}

void PlayScene::startDrag() {
    lip_->close();
    backToIdleAt_.reset();
    // A hop caught in mid-air must not leave its giggle for the landing after this throw.
    pendingLandPose_.reset();
    escaping_ = false;
    if (mode_ != Mode::hanging) {
        // Grabbed from flight or from the floor: held by the hand above the centre.
        setPose(Pose::armsUp);
        // Puts the hand where an upright sprite's grip would be, so the body stays in place when
        // the drag begins.
        hand_ = QPointF(pos_.x(), pos_.y() + hangLength_);
        handVel_ = QPointF();
    }
    mode_ = Mode::dragging;
    window_->stageView().setHoverCursor(QCursor(Qt::ClosedHandCursor));
    Sfx::play("Tink", 0.2f);
}

void PlayScene::tap() {
    ++taps_;
    Sfx::play("Pop", 0.4f);
    const double sh = puppet_->size().height();
    Hearts::sprinkle(QPointF(pos_.x(), pos_.y() + 0.3 * sh), *screen_);
    Toast::show(taps_ == 1 ? T("Dokunuşun ona gitti ✨") : T("Dokunuşun ona gitti ✨ ×%@", taps_),
                QPointF(pos_.x(), pos_.y() + sh / 2 + 36), *screen_);
    // In the air or on the lip a tap gives just the hearts and the toast, yet it counts, so it
    // shifts which reaction comes next. On the floor, taps 1, 2 and 3 hop, giggle and turn shy,
    // and tap 4 hops again.
    if (mode_ != Mode::idle) return;
    backToIdleAt_.reset();
    const double now = RunLoop::uptime();
    switch ((taps_ - 1) % 3) {
        case 0:  // a hop that lands giggling
            setPose(Pose::surprised);
            standOnFloor();
            vel_ = QPointF(0, 560);
            maxImpact_ = 0;
            pendingLandPose_ = Pose::giggle;
            mode_ = Mode::flying;
            break;
        case 1:
            setPose(Pose::giggle);
            standOnFloor();
            puppet_->jiggle();
            backToIdleAt_ = now + 1.3;
            break;
        default:
            setPose(Pose::shy);
            standOnFloor();
            puppet_->squash(0.06);
            backToIdleAt_ = now + 1.5;
            break;
    }
}

// A pose promised by tap() comes before the check for a hard landing. The angle is left as it is,
// for the idle steps to straighten, and the idle countdown starts afresh from here.
void PlayScene::land() {
    const double now = RunLoop::uptime();
    mode_ = Mode::idle;
    spin_ = 0;
    vel_ = QPointF();
    if (pendingLandPose_) {
        setPose(*std::exchange(pendingLandPose_, std::nullopt));
        standOnFloor();
        puppet_->jiggle();
        backToIdleAt_ = now + 1.4;
    } else if (maxImpact_ > kHardLanding) {
        setPose(Pose::sit);
        standOnFloor();
        backToIdleAt_ = now + 1.6;
    } else {
        setPose(Pose::wave);
        standOnFloor();
    }
    puppet_->squash(0.1);
    lastTouch_ = now;
    if (!hintShown_) {
        hintShown_ = true;
        Toast::show(T("Beni tutup fırlatabilir, dokunabilirsin 👋"),
                    QPointF(pos_.x(), pos_.y() + puppet_->size().height() / 2 + 12), *screen_);
    }
}

// The leaving mode makes step() skip walls and floor, so this jump ends in end(). The sideways
// speed lies between -140 and 140.
void PlayScene::leave() {
    mode_ = Mode::leaving;
    backToIdleAt_.reset();
    pendingLandPose_.reset();
    setPose(Pose::armsUp);
    // A jump up and to one side, then down through the floor and off the screen.
    vel_ = QPointF(-140 + 280 * QRandomGenerator::global()->generateDouble(), 900);
    Sfx::play("Pop", 0.25f);
}

// Poses differ in size, so the hit area is refreshed. pos_ stays put; on the floor, follow this
// with standOnFloor(), or the feet may float or sink.
void PlayScene::setPose(Pose pose) {
    puppet_->setPose(pose);
    if (window_) window_->stageView().refreshHitArea();
}

void PlayScene::standOnFloor() {
    pos_.setY(Geo::bottomEdge(*screen_) + puppet_->size().height() / 2);
}

// Needs play() to have run, since lip_ is used unchecked. wake() matters when the character was
// resting with its timer stopped.
void PlayScene::flyForTesting(QPointF pos, QPointF vel, double spin) {
    lip_->close();
    pos_ = pos;
    vel_ = vel;
    spin_ = spin;
    maxImpact_ = 0;
    escaping_ = false;
    mode_ = Mode::flying;
    wake();
}
