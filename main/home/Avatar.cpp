/*
 * Draws a round picture, either as a widget of its own or through the static paint() on another
 * widget's painter. The widget only adds its fixed size and the theme lookup; the drawing is all
 * in paint().
 */
#include "home/Avatar.h"

#include "home/HomeKit.h"
#include "stage/PanelTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

Avatar::Avatar(QImage image, double size, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), size_(size) {
    setFixedSize(sizeHint());
}

// A size of 40 gives 44 × 46. paintEvent() puts the disc at (2, 1), which leaves 2 at each side, 1
// above and 5 below.
QSize Avatar::sizeHint() const {
    // Room for the shadow below.
    const int side = int(std::ceil(size_));
    return {side + 4, side + 6};
}

void Avatar::paint(QPainter& p, const QRectF& square, const QImage& image, bool dark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    HomeKit::drawShadow(p, square, square.width() / 2, QColor(0, 0, 0, 20), 6, 1);
    QPainterPath circle;
    circle.addEllipse(square);
    p.fillPath(circle, Palette::accentSoft().resolve(dark));
    // A null image has width and height 0, which the scale below would divide by.
    if (!image.isNull()) {
        p.setClipPath(circle);
        // Fill the square, keep the proportions, crop the overflow.
        const double s = square.width();
        // The larger ratio covers the square. A 200 × 100 image in a square of 50 takes 0.5, not
        // 0.25, and is drawn 100 × 50, with 25 cut off at either side by the circle.
        const double scale = std::max(s / image.width(), s / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        const QRectF target(square.center().x() - drawn.width() / 2,
                            square.center().y() - drawn.height() / 2 + 0.06 * s, drawn.width(),
                            drawn.height());
        p.drawImage(target, image);
        p.setClipping(false);
    }
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen, so the ring's outer edge lies on the disc's edge.
    p.drawEllipse(square.adjusted(1, 1, -1, -1));
    p.restore();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(2, 1, size_, size_), image_,
          PanelThemes::appearanceOf(this) == PanelAppearance::dark);
}
