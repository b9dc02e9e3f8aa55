/*
 * Plays the greeting at the start of a trip, then hands the trip to JourneyBar. The arrival time
 * is fixed in the constructor, so the toast and the bar show the same one. play() puts the puppet
 * below the edge of its window, lifts it in and sets three timed steps: wave and speak, sink away,
 * then close up and start the bar.
 */
#include "moments/JourneyScene.h"

#include "moments/JourneyBar.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/SceneStep.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/Toast.h"

#include <algorithm>
#include <cmath>

namespace {

// The minutes as a whole number of milliseconds that surely fits.
qint64 millisecondsOf(double minutes) {
    // Anything not finite counts as 0 here, unlike in receivedMinutes(). The longest trip, 1440
    // minutes, comes to 86,400,000 ms.
    const double bounded =
        std::isfinite(minutes) ? std::clamp(minutes, 0.0, JourneyScene::kLongestMinutes) : 0;
    return qint64(std::llround(bounded * 60 * 1000));
}

}  // namespace

JourneyScene::JourneyScene(double minutes, QString note)
    : eta_(RunLoop::now().addMSecs(millisecondsOf(minutes))), note_(std::move(note)) {}

JourneyScene::~JourneyScene() = default;

double JourneyScene::receivedMinutes(std::optional<double> minutes) {
    // An absent value, NaN or infinity gives 30, whereas finite values are clamped: -5 becomes 0
    // and 2000 becomes 1440.
    if (!minutes || !std::isfinite(*minutes)) return kDefaultMinutes;
    return std::clamp(*minutes, 0.0, kLongestMinutes);
}

QString JourneyScene::announcement() const {
    QString text = T("Çıktım! 🏠 %@'de evde", TimeLabel::clock(eta_));
    if (!note_.isEmpty()) text += " · " + note_;
    return text;
}

void JourneyScene::play(std::function<void()> done) {
    begin(std::move(done));
    const Screen screen = Geo::primary();
    const double k = Sprites::k();
    const double bottom = Geo::bottomEdge(screen);
    const double left = screen.visibleFrame.x();
    const QSizeF wave = Sprites::size(Pose::wave);

    makeWindow(QRectF(left, bottom, 240 * k, 40 * k + wave.height()), WindowLevel::status, false);
    makePuppet(Pose::wave, QPointF(0.5, 0), screen.backingScale);
    const QSizeF ps = puppet_->size();
    const double w = ps.width(), h = ps.height();
    const double x0 = 24 * k + w / 2;
    const LayerPtr holder = puppet_->holder();
    // Puts the puppet's top 2 points below the window's lower edge, so nothing of it shows before
    // the rise.
    holder->setPosition(QPointF(x0, -2 - h));
    win_->root()->addSublayer(holder);
    win_->show();

    emit NotificationHub::shared().vendrixArrived();
    Sfx::play("Pop", 0.3f);
    // Stops with the lower 30 percent still hidden; the toast's height of 0.7 * h + 12 is thus 12
    // points above the head.
    move(*holder, QPointF(x0, -0.3 * h), 0.3, Timing::EaseInEaseOut, Spring::bouncy);

    // Steps still waiting do not keep the scene alive; each gets the scene as its argument instead
    // of capturing `this`.
    const std::weak_ptr<JourneyScene> self = weak_from_this();
    sceneStep(self, 0.5, [=](JourneyScene& s) {
        s.puppet_->squash(0.06);
        s.puppet_->swing({0.08, -0.06, 0.08, -0.05, 0.03}, 1.4);
        Toast::show(s.announcement(), QPointF(left + x0, bottom + 0.7 * h + 12), screen);
    });
    // Starting at 2.6 s and taking 0.35 s, the descent ends just before the window goes at 3.0 s.
    sceneStep(self, 2.6,
              [=](JourneyScene&) { move(*holder, QPointF(x0, -4 - h), 0.35, Timing::EaseIn); });
    sceneStep(self, 3.0, [](JourneyScene& s) {
        s.dismiss();
        // No beginning is passed, so the walker sets out from the start of the track now. Of 30
        // minutes about 1797 seconds are left, which the bar still rounds up to 30.
        JourneyBar::shared().start(s.eta_);
        s.complete();
    });
}
