/*
 * Computes a moving number from the clock instead of stepping it: the timer asks for repaints, and
 * value() derives the number from the time since begin_. An active timer is what marks a motion as
 * running, so value() returns to_ whenever it is stopped.
 */
#include "games/GameMotion.h"

#include "platform/Layer.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kFrame = 1.0 / 60;
// A spring counts as settled this long after its response, whatever it does.
constexpr double kSpringSettle = 4;

}  // namespace

GameMotion::GameMotion(QWidget* target, double value) : widget_(target), from_(value), to_(value) {}

void GameMotion::set(double value) {
    timer_.stop();
    from_ = to_ = value;
    if (widget_) widget_->update();
}

void GameMotion::ease(double to, double seconds) {
    // Read before start() changes the kind, target and begin time, so a motion that interrupts
    // another continues from where the number is now.
    from_ = value();
    seconds_ = std::max(seconds, 0.001);
    start(Kind::ease, to);
}

void GameMotion::spring(double to, double response, double damping) {
    from_ = value();
    response_ = std::max(response, 0.001);
    damping_ = damping;
    start(Kind::spring, to);
}

void GameMotion::bob(double from, double to, double seconds) {
    seconds_ = std::max(seconds, 0.001);
    from_ = from;
    kind_ = Kind::bob;
    to_ = to;
    begin_ = RunLoop::uptime();
    timer_.start(kFrame, [this] {
        if (widget_) widget_->update();
    });
    if (widget_) widget_->update();
}

void GameMotion::start(Kind kind, double to) {
    kind_ = kind;
    to_ = to;
    begin_ = RunLoop::uptime();
    if (from_ == to_) {
        timer_.stop();
        return;
    }
    timer_.start(kFrame, [this] {
        const double t = RunLoop::uptime() - begin_;
        const bool done = kind_ == Kind::ease ? t >= seconds_ : t >= response_ * kSpringSettle;
        // With the timer stopped value() gives exactly to_, so the last repaint below shows the
        // target and not a spring's small remainder.
        if (done) {
            timer_.stop();
            from_ = to_;
        }
        if (widget_) widget_->update();
    });
}

double GameMotion::value() const {
    if (!timer_.isActive()) return to_;
    const double t = std::max(0.0, RunLoop::uptime() - begin_);
    switch (kind_) {
        case Kind::ease: {
            const double u = std::min(1.0, t / seconds_);
            return from_ + (to_ - from_) * timingCurve(Timing::EaseInEaseOut, u);
        }
        case Kind::bob: {
            // The phase runs from 0 to 2 and is folded back at 1: with seconds_ = 2 and t = 3 it
            // is 1.5, so u is 0.5 on the way back.
            const double phase = std::fmod(t, 2 * seconds_) / seconds_;
            const double u = phase <= 1 ? phase : 2 - phase;
            return from_ + (to_ - from_) * timingCurve(Timing::EaseInEaseOut, u);
        }
        case Kind::spring: {
            const double w0 = 2 * std::numbers::pi / response_;
            // Kept below 1 because wd would otherwise be 0 and is divided by below.
            const double zeta = std::clamp(damping_, 0.01, 0.999);
            const double wd = w0 * std::sqrt(1 - zeta * zeta);
            const double decay = std::exp(-zeta * w0 * t);
            // The share of the distance still to go: 1 at t = 0, then swinging around 0 as it
            // decays, which carries the value past the target and back.
            const double left = decay * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
            return to_ + (from_ - to_) * left;
        }
    }
    return to_;
}
