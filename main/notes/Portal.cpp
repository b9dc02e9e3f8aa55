#include "notes/Portal.h"

#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/NotchLip.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <algorithm>
#include <memory>

namespace {

// The kit has no animation along a path: the curve is sampled, eased by
// where the samples fall on it, and played straight between them.
constexpr int kFlightSteps = 30;

QPointF quadAt(QPointF a, QPointF c, QPointF b, double u) {
    const double v = 1 - u;
    return v * v * a + 2 * v * u * c + u * u * b;
}

}  // namespace

QPointF Portal::control(QPointF start, QPointF end) {
    return QPointF((start.x() + end.x()) / 2 + 120, std::max(start.y(), end.y()) - 40);
}

void Portal::send(const LayerPtr& layer, QPointF from, QScreen* on, const QString& toast) {
    const Screen screen = on ? Screens::of(on) : Geo::primary();
    // The lip slides out of a real notch only: drawn on a screen without one
    // it would be a black bar over the menu bar. The flight ends where it grips.
    auto lip = std::make_shared<NotchLip>(screen);
    if (Geo::notchRect(screen)) lip->open();
    auto overlay = StageWindow::make(screen.frame, WindowLevel::aboveMenuBar, false);
    overlay->show();

    const QPointF origin = screen.frame.topLeft();
    const QPointF grip = lip->gripPoint();
    const QPointF start = from - origin;
    const QPointF end(grip.x() - origin.x(), grip.y() - origin.y() + 8);
    const QPointF bend = control(start, end);
    layer->setPosition(end);
    overlay->root()->addSublayer(layer);

    LayerAnimation fly;
    fly.type = LayerAnimation::Type::Keyframe;
    fly.keyPath = "position";
    for (int i = 0; i <= kFlightSteps; ++i) {
        const double u = timingCurve(Timing::EaseInEaseOut, double(i) / kFlightSteps);
        fly.values << quadAt(start, bend, end, u);
    }
    fly.timingFunctions = QList<Timing>(kFlightSteps, Timing::Linear);
    fly.duration = kFlightSeconds;
    layer->addAnimation(std::move(fly), "fly");
    animate(*layer, "transform", LayerTransform::scale(0.45), kFlightSeconds, Timing::EaseIn);
    Sfx::play("Blow", 0.3f);

    wait(kFlightSeconds, [layer, grip, screen, toast] {
        animate(*layer, "opacity", 0.0, kFadeSeconds);
        Sfx::play("Pop", 0.35f);
        Hearts::sprinkle(QPointF(grip.x(), grip.y() - 150), screen);
        Toast::show(toast, QPointF(grip.x(), grip.y() - 110), screen);
    });
    wait(kSeconds, [lip, overlay] {
        lip->close();
        overlay->dismiss();
        // The lip's window slides back before it goes; it lives as long as the lip.
        wait(0.3, [lip] {});
    });
}

void Portal::send(const QImage& image, QPointF from, QScreen* on, const QString& toast) {
    const Screen screen = on ? Screens::of(on) : Geo::primary();
    LayerPtr card = plain();
    if (!image.isNull()) card->setContents(image);
    card->setContentsGravity(ContentsGravity::ResizeAspect);
    card->setContentsScale(screen.backingScale);
    card->setBounds(QRectF(0, 0, kImageSide, kImageSide));
    card->setShadow(Qt::black, 0.3, 4, QSizeF(0, -2));
    send(card, from, on, toast);
}
