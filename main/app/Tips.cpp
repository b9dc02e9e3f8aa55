/*
 * Lays out, draws and times the speech bubbles that introduce the program. showIntroIfNeeded()
 * picks a target and queues two calls of bubble(), which measures the text, asks layout() for the
 * window frame and tail position, and builds the body and label as layers in a borderless stage
 * window. Coordinates run y up, so the bubble hangs below its target and the tail sits on top of
 * the body.
 */
#include "app/Tips.h"

#include "keepsakes/StampMoment.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace Tips {

QFont font() {
    QFont f;
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Text 200 wide with a target at x 1880 on a 1920 wide screen starting at 0 gives w = 236; left
// would be 1762 but is held at 1676, and the tail moves to 204 so that it still points at the
// target.
Layout layout(double textWidth, std::optional<QPointF> target, const Screen& screen) {
    const QRectF& f = screen.frame;
    const QRectF& v = screen.visibleFrame;
    const QPointF at = target ? *target : QPointF(f.center().x(), v.y() + v.height());
    const double w = std::ceil(textWidth) + 36;
    // Left clamp first, right clamp last: on a screen narrower than the
    // bubble its right side stays inside.
    double left = std::max(at.x() - w / 2, f.x() + 8);
    left = std::min(left, f.x() + f.width() - w - 8);
    const double bottom = at.y() - 14 - kBodyHeight - kTailHeight;
    // The inner max keeps the upper bound from falling below 20, which std::clamp requires: empty
    // text gives w = 36, and w - 20 would be 16.
    const double tail = std::clamp(at.x() - left, 20.0, std::max(20.0, w - 20));
    return {QRectF(left, bottom, w, kBodyHeight + kTailHeight), tail};
}

void bubble(const QString& text, std::optional<QPointF> target, const Screen& screen) {
    const QFontMetricsF metrics(font());
    const Layout l = layout(metrics.horizontalAdvance(text), target, screen);
    const double w = l.frame.width();
    auto window = StageWindow::make(l.frame, WindowLevel::aboveMenuBar, true);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, kBodyHeight), 14, 14);
    QPainterPath tail;
    // The base starts one unit inside the body so that the two shapes overlap and unite into one
    // outline.
    tail.moveTo(l.tailX - 9, kBodyHeight - 1);
    tail.lineTo(l.tailX, kBodyHeight + kTailHeight - 1);
    tail.lineTo(l.tailX + 9, kBodyHeight - 1);
    tail.closeSubpath();
    shape = shape.united(tail);

    LayerPtr body = plain(LayerKind::Shape);
    body->setFrame(QRectF(0, 0, w, l.frame.height()));
    body->setPath(shape);
    body->setFillColor(QColor::fromRgbF(0.93f, 0.28f, 0.43f, 1));
    body->setShadow(Qt::black, 0.3, 6, QSizeF(0, -2));
    window->root()->addSublayer(body);

    const double textHeight = std::ceil(metrics.height());
    LayerPtr label = plain(LayerKind::Text);
    label->setString(text);
    label->setFont(font());
    label->setFontSize(14);
    label->setForegroundColor(Qt::white);
    label->setContentsScale(screen.backingScale);
    label->setAlignmentMode(Qt::AlignHCenter);
    label->setFrame(QRectF(0, (kBodyHeight - textHeight) / 2, w, textHeight));
    window->root()->addSublayer(label);

    // The click handler lives in the window's own view; a strong pointer there would make the
    // window keep itself alive.
    std::weak_ptr<StageWindow> weak = window;
    window->stageView().setHitArea(
        [w](QPointF p) { return QRectF(0, 0, w, kBodyHeight).contains(p); });
    window->stageView().onClick = [weak](QPointF) {
        if (auto shown = weak.lock()) shown->dismiss();
    };
    window->show();
    const QList<LayerValue> pop{LayerTransform::scale(0.5), LayerTransform::scale(1.06),
                                LayerTransform::scale(1)};
    keyframes(*body, "transform", pop, 0.3, 0, "pop");
    keyframes(*label, "transform", pop, 0.3, 0, "pop");

    // The fade runs from 5 s to 5.3 s and so ends before the window goes at 5.4 s.
    wait(kFadeAfter, [body, label] {
        animate(*body, "opacity", 0.0, 0.3);
        animate(*label, "opacity", 0.0, 0.3);
    });
    // Holds the window until then even after a click, in which case dismiss() is called a second
    // time.
    wait(kGoneAfter, [window] { window->dismiss(); });
}

void showIntroIfNeeded() {
    if (Settings::boolean("introShown")) return;
    // Stored before anything is shown, so quitting halfway through does not bring the tips back.
    Settings::set("introShown", true);
    const Screen screen = Geo::primary();
    const QRectF& f = screen.frame;
    const QPointF target = StampMoment::menuBarAnchor().value_or(
        QPointF(f.x() + f.width() - 60, f.y() + f.height() - 12));
    bubble(T("Kalbe tıkla: ona kalp, not ya da \"yoldayım\" gönder ❤️"), target, screen);
    // The first bubble has gone 0.1 s before this one comes, so they never overlap. `screen` is a
    // copy taken at the start.
    wait(kSecondAfter, [screen] {
        bubble(T("Ondan bir şey gelince karakteri getirir: ❤️ Sevdim ya da ✍️ Cevapla"),
               std::nullopt, screen);
    });
}

}  // namespace Tips
