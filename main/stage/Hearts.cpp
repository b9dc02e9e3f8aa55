/*
 * Builds hearts as vector shapes from a sampled curve and plays two short effects with them.
 * path() gives the outline to layer(), which makes each heart that burst() and sprinkle() animate.
 * Both effects clean up by timer: burst() takes its hearts out of the caller's layer one by one,
 * while sprinkle() dismisses a window of its own.
 */
#include "stage/Hearts.h"

#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/StageWindow.h"

#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace {

double uniform(double lo, double hi) {
    return lo + QRandomGenerator::global()->generateDouble() * (hi - lo);
}

// Removes a layer later unless it is already gone with its window.
void removeLater(const LayerPtr& layer, double seconds) {
    // Held weakly, so the pending timer doesn't keep a layer alive after its window has gone.
    std::weak_ptr<Layer> weak = layer;
    wait(seconds, [weak] {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    });
}

}  // namespace

namespace Hearts {

QColor red() {
    return QColor::fromRgbF(1, 0.3f, 0.43f, 1);
}

const QList<QColor>& palette() {
    static const QList<QColor> colors{red(), QColor::fromRgbF(1, 0.55f, 0.68f, 1),
                                      QColor::fromRgbF(0.95f, 0.18f, 0.32f, 1)};
    return colors;
}

// For size 34 the scale is 1 and the outline spans 32 across, from -16 to 16. The 2.5 added to y
// centres it vertically, with the tip at -17 + 2.5 = -14.5. The start point is the curve at t = 0:
// 13 - 5 - 2 - 1 + 2.5 = 7.5.
QPainterPath path(double size) {
    const double s = size / 34;
    QPainterPath p;
    p.moveTo(0, 7.5 * s);
    for (int i = 1; i <= 120; ++i) {
        const double t = 2 * std::numbers::pi * i / 120;
        const double x = 16 * std::pow(std::sin(t), 3) * s;
        const double y =
            (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t) + 2.5) *
            s;
        p.lineTo(x, y);
    }
    p.closeSubpath();
    return p;
}

LayerPtr layer(double size, double scaleFactor, const QColor& color) {
    LayerPtr heart = plain(LayerKind::Shape);
    heart->setPath(path(size));
    heart->setFillColor(color);
    heart->setStrokeColor(Qt::white);
    // Small hearts keep a visible edge: size 12 would give 0.84 and gets 2, while size 46 gets
    // 3.22.
    heart->setLineWidth(std::max(0.07 * size, 2.0));
    heart->setLineJoin(Qt::RoundJoin);
    heart->setContentsScale(scaleFactor);
    heart->setShadow(Qt::black, 0.25, 4, QSizeF(0, -2));
    return heart;
}

void burst(QPointF p, Layer& in, double scaleFactor) {
    LayerPtr big = layer(46, scaleFactor, red());
    big->setPosition(p);
    in.addSublayer(big);
    animate(*big, "transform.scale", 1.7, 0.28, Timing::EaseOut);
    animate(*big, "opacity", 0.0, 0.28);
    // Each removal comes slightly after the fade ends, so no heart vanishes while still visible.
    removeLater(big, 0.32);

    for (int i = 0; i < 12; ++i) {
        // The hearts are 30 degrees (about 0.52 rad) apart and each strays by at most 0.25, so
        // neighbours never change places and the ring stays evenly filled.
        const double angle = 2 * std::numbers::pi * i / 12 + uniform(-0.25, 0.25);
        const double distance = uniform(60, 115);
        const double size = uniform(12, 20);
        const QColor color = palette()[QRandomGenerator::global()->bounded(int(palette().size()))];
        LayerPtr small = layer(size, scaleFactor, color);
        small->setPosition(p);
        in.addSublayer(small);
        move(*small,
             QPointF(p.x() + std::cos(angle) * distance, p.y() + std::sin(angle) * distance), 0.75,
             Timing::EaseOut);
        animate(*small, "opacity", 0.0, 0.75, Timing::EaseIn);
        removeLater(small, 0.8);
    }
}

// The point is the middle of the window's bottom edge, so x = 100 in the window is p.x on the
// screen.
void sprinkle(QPointF p, const Screen& screen) {
    auto window =
        StageWindow::make(QRectF(p.x() - 100, p.y(), 200, 170), WindowLevel::aboveMenuBar, false);
    window->show();
    for (int i = 0; i < 6; ++i) {
        LayerPtr heart = layer(uniform(13, 21), screen.backingScale, palette()[i % 3]);
        const QPointF start(100 + uniform(-18, 18), 12);
        heart->setPosition(start);
        window->root()->addSublayer(heart);
        // Sideways a heart ends between 27 and 173 and at most 150 up, so its centre stays inside
        // the 200 × 170 window.
        const QPointF target(start.x() + uniform(-55, 55), uniform(80, 150));
        std::weak_ptr<Layer> weak = heart;
        // The hearts set off 0.05 s apart: the last starts at 0.25 s and ends at 1.15 s, before
        // the window goes.
        wait(i * 0.05, [weak, target] {
            auto h = weak.lock();
            if (!h) return;
            move(*h, target, 0.9, Timing::EaseOut);
            animate(*h, "opacity", 0.0, 0.9, Timing::EaseIn);
        });
    }
    // The window goes after 1.3 s, taking the hearts with it.
    wait(1.3, [window] { window->dismiss(); });
}

}  // namespace Hearts
