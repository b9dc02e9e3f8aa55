/*
 * Paints two small square pictures, a rounded card and a framed photo. Both start from blank(),
 * whose canvas has two pixels to the point, so the painting code can work in points throughout.
 */
#include "moments/HandoffSession.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage blank(double size) {
    // A size of 54 gives 108 pixels; the lower bound of 1 keeps a tiny or zero size from producing
    // a null image.
    const int pixels = std::max(1, int(size * 2));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage HandoffSession::card(const QString&, double size) {
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of 1 leaves room for the outline, which is drawn half outside the path.
    path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size * 0.22, size * 0.22);
    p.fillPath(path, QColor(255, 252, 245));
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawPath(path);
    return image;
}

QImage HandoffSession::polaroid(const QImage& photo, double size) {
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(QRectF(0, 0, size, size), Qt::white);
    const double margin = size * 0.08;
    // At size 100 the margin is 8 and the photo area 84 by 72, which leaves a taller strip of 20
    // at the bottom.
    const QRectF area(margin, margin, size - 2 * margin, size - 3.5 * margin);
    if (!photo.isNull()) {
        QImage scaled = photo.scaled(area.size().toSize() * 2, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
        // Cuts the middle out of a photo scaled to cover the area. For an area of 84 by 72, a 400
        // by 200 photo becomes 288 by 144 pixels, and 60 are cut from each side.
        QRectF source((scaled.width() - area.width() * 2) / 2,
                      (scaled.height() - area.height() * 2) / 2, area.width() * 2,
                      area.height() * 2);
        p.drawImage(area, scaled, source);
    }
    return image;
}
