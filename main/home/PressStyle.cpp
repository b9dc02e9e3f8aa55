/*
 * Keeps the hover flag and the press scale, and leaves the drawing to paintContent(), which gets a
 * painter that is already scaled. Only the picture shrinks; the widget's rectangle stays as it is.
 * animateTo() starts from the current scale, so a release in mid-press turns back without a jump.
 */
#include "home/PressStyle.h"

#include "stage/PanelTheme.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPressed = 0.97;
constexpr double kDuration = 0.12;
}  // namespace

PressStyle::PressStyle(bool shrinks, QWidget* parent) : QAbstractButton(parent), shrinks_(shrinks) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    if (shrinks_) {
        connect(this, &QAbstractButton::pressed, this, [this] { animateTo(kPressed); });
        connect(this, &QAbstractButton::released, this, [this] { animateTo(1); });
    }
}

bool PressStyle::dark() const {
    return PanelThemes::appearanceOf(this) == PanelAppearance::dark;
}

void PressStyle::animateTo(double target) {
    const double from = scale_;
    const double start = RunLoop::uptime();
    QPointer<PressStyle> self(this);
    timer_.start(1.0 / 60.0, [self, from, target, start] {
        if (!self) return;
        // Progress comes from the clock and not from counted ticks, so late ticks do not lengthen
        // the animation.
        const double t = std::min((RunLoop::uptime() - start) / kDuration, 1.0);
        // At half time, t = 0.5 gives e = 0.75, so a press from 1 to 0.97 is already at 0.9775.
        const double e = 1 - (1 - t) * (1 - t);  // ease out
        self->scale_ = from + (target - from) * e;
        self->update();
        if (t >= 1) self->timer_.stop();
    });
}

void PressStyle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (scale_ != 1) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
    }
    paintContent(p, QRectF(rect()));
}

void PressStyle::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PressStyle::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
