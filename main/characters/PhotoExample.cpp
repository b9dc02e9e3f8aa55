/*
 * Draws small sample portraits from plain shapes, then adds an outline and a corner badge with a
 * check or a cross. paintEvent passes the widget's size, kind and theme to the static draw, which
 * needs no widget of its own. draw uses figure for each kind but the side view, which it builds
 * shape by shape. Later shapes cover earlier ones, so the order of the calls is part of the
 * picture.
 */
#include "characters/PhotoExample.h"

#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor& skin() {
    static const QColor c = QColor::fromRgbF(0.98f, 0.81f, 0.69f);
    return c;
}
const QColor& hair() {
    static const QColor c = QColor::fromRgbF(0.36f, 0.22f, 0.20f);
    return c;
}
const QColor& line() {
    static const QColor c = QColor::fromRgbF(0.29f, 0.15f, 0.20f);
    return c;
}

// Leaves its pen and brush set on the painter, so code that draws directly afterwards must set its
// own.
void ellipse(QPainter& p, double x, double y, double w, double h, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(x, y, w, h));
}

void fillRect(QPainter& p, double x, double y, double w, double h, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(x, y, w, h));
}

// The line is a tenth of the head radius but at least 1 wide: a radius of 24 gives 2.4, a radius
// of 6 gives 1.
void stroke(QPainter& p, const QPainterPath& path, double r) {
    QPen pen(line(), std::max(0.1 * r, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The standard figure; without eyes when glasses cover them.
void figure(QPainter& p, double cx, double cy, double r, double bw, double bh, const QColor& body,
            bool glasses = false) {
    // Goes from back to front. The neck reaches 1.3 r down and overlaps the body, which starts at
    // 1.05 r; the face then covers the middle of the hair, leaving a rim of 0.12 r at each side,
    // and the last hair ellipse falls over the forehead.
    ellipse(p, cx - bw / 2, cy + 1.05 * r, bw, bh, body);
    fillRect(p, cx - 0.3 * r, cy + 0.6 * r, 0.6 * r, 0.7 * r, skin());
    ellipse(p, cx - 1.12 * r, cy - 1.28 * r, 2.24 * r, 2.1 * r, hair());
    ellipse(p, cx - r, cy - r, 2 * r, 2 * r, skin());
    ellipse(p, cx - 0.95 * r, cy - 1.2 * r, 1.9 * r, 0.85 * r, hair());
    if (glasses) {
        const QColor dark(0, 0, 0, int(255 * 0.85));
        p.setPen(Qt::NoPen);
        p.setBrush(dark);
        p.drawRoundedRect(QRectF(cx - 0.81 * r, cy - 0.18 * r, 0.72 * r, 0.46 * r), 0.14 * r,
                          0.14 * r);
        p.drawRoundedRect(QRectF(cx + 0.09 * r, cy - 0.18 * r, 0.72 * r, 0.46 * r), 0.14 * r,
                          0.14 * r);
        // Bridges the 0.18 r gap between the lenses. The colour is translucent, so the ends that
        // overlap the lenses come out slightly darker.
        fillRect(p, cx - 0.2 * r, cy - 0.06 * r, 0.4 * r, 0.1 * r, dark);
    } else {
        ellipse(p, cx - 0.5 * r, cy - 0.02 * r, 0.2 * r, 0.24 * r, line());
        ellipse(p, cx + 0.3 * r, cy - 0.02 * r, 0.2 * r, 0.24 * r, line());
    }
    QPainterPath smile(QPointF(cx - 0.3 * r, cy + 0.42 * r));
    // The curve reaches only halfway to its control point, so the smile's lowest point is at 0.57
    // r, not 0.72 r.
    smile.quadTo(QPointF(cx, cy + 0.72 * r), QPointF(cx + 0.3 * r, cy + 0.42 * r));
    stroke(p, smile, r);
}

}  // namespace

PhotoExample::PhotoExample(Kind kind, bool good, QWidget* parent)
    : QWidget(parent), kind_(kind), good_(good) {}

void PhotoExample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, QSizeF(size()), kind_, good_, PanelThemes::isDark(PanelThemes::current()));
}

void PhotoExample::draw(QPainter& p, const QSizeF& size, Kind kind, bool good, bool dark) {
    const double W = size.width(), H = size.height();
    const QColor accent = Palette::accent().resolve(dark);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, W, H), 10, 10);
    // The body runs well past the bottom of a square frame, so this clip cuts it down to shoulders
    // and keeps the background inside the rounded corners.
    p.setClipPath(frame);
    p.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(0.84f, 0.91f, 0.97f));
    // The head radius comes from the width alone: a width of 100 gives 20, whatever the height.
    const double cx = 0.5 * W, cy = 0.42 * H, r = 0.2 * W;
    switch (kind) {
        case Kind::front:
        case Kind::dark:
            figure(p, cx, cy, r, 0.78 * W, 1.2 * W, accent);
            // The same figure as the front view under a 70% black veil, which has to be painted
            // after it.
            if (kind == Kind::dark) p.fillRect(QRectF(0, 0, W, H), QColor(0, 0, 0, int(255 * 0.7)));
            break;
        case Kind::sunglasses:
            figure(p, cx, cy, r, 0.78 * W, 1.2 * W, accent, true);
            break;
        case Kind::side: {
            ellipse(p, cx - 0.25 * W, cy + 1.05 * r, 0.5 * W, 1.2 * W, accent);
            fillRect(p, cx - 0.3 * r, cy + 0.6 * r, 0.6 * r, 0.7 * r, skin());
            ellipse(p, cx - r, cy - r, 2 * r, 2 * r, skin());
            // The nose sticks out 0.22 r beyond the face, which turns the head to the right; the
            // hair is shifted left and there is a single eye to match.
            ellipse(p, cx + 0.8 * r, cy - 0.05 * r, 0.42 * r, 0.36 * r, skin());
            ellipse(p, cx - 1.15 * r, cy - 1.2 * r, 1.55 * r, 2.1 * r, hair());
            ellipse(p, cx - 0.7 * r, cy - 1.22 * r, 1.6 * r, 0.9 * r, hair());
            ellipse(p, cx + 0.42 * r, cy - 0.12 * r, 0.2 * r, 0.24 * r, line());
            QPainterPath mouth(QPointF(cx + 0.5 * r, cy + 0.52 * r));
            mouth.lineTo(QPointF(cx + 0.88 * r, cy + 0.5 * r));
            stroke(p, mouth, r);
            break;
        }
        case Kind::crowd: {
            // Keeps the single figure's proportions at 0.62 of the width: with W = 100 the head
            // radius is 12.4 instead of 20. The middle person is drawn last and overlaps both
            // neighbours.
            const double s = 0.62 * W, rs = 0.2 * s, bw = 0.78 * s, bh = 1.2 * s;
            figure(p, 0.2 * W, 0.4 * H, rs, bw, bh, QColor::fromRgbF(0.45f, 0.62f, 0.85f));
            figure(p, 0.8 * W, 0.4 * H, rs, bw, bh, QColor::fromRgbF(0.95f, 0.72f, 0.40f));
            figure(p, 0.5 * W, 0.5 * H, rs, bw, bh, accent);
            break;
        }
    }
    // The outline is centred on the frame's edge, so with the clip still on, the outer half of its
    // corners would be lost.
    p.setClipping(false);
    const double width = good ? 2 : 1;
    p.setPen(QPen(good ? QColor(52, 199, 89) : Palette::line().resolve(dark), width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0, 0, W, H), 10, 10);
    const double badge = good ? 20 : 15;
    const QRectF disc(W - 4 - badge, 4, badge, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(good ? QColor(52, 199, 89) : QColor(255, 59, 48, int(255 * 0.85)));
    p.drawEllipse(disc);
    // The inset is 22% on each side, so a badge of 20 leaves a mark 11.2 wide.
    AppIcons::paint(p, disc.adjusted(badge * 0.22, badge * 0.22, -badge * 0.22, -badge * 0.22),
                    good ? "checkmark" : "xmark", Qt::white, Qt::white);
    p.restore();
}
