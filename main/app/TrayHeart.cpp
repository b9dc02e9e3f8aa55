/*
 * Draws the tray icon as two hearts on top of each other, a white one and a smaller coloured one,
 * which leaves the white showing as a rim. pixmap() prepares a clear canvas and leaves the drawing
 * to paint().
 */
#include "app/TrayHeart.h"

#include "stage/AppIcons.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

QIcon TrayHeart::icon(const QColor& color, double fill) {
    // The QIcon takes ownership of the engine.
    return QIcon(new TrayHeart(color, fill));
}

void TrayHeart::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    const double side = std::min(rect.width(), rect.height());
    // Side 32 with fill 0.75 gives a heart of 24, centred with 4 free around it.
    const double outer = side * fill_;
    const QRectF rim(rect.x() + (rect.width() - outer) / 2, rect.y() + (rect.height() - outer) / 2,
                     outer, outer);
    // Side 28 gives a rim of 2; from 14 down it stays at 1 so that it does not vanish.
    const double inset = std::max(1.0, side / 14.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(*painter, rim, "heart.fill", Qt::white, Qt::white);
    AppIcons::paint(*painter, rim.adjusted(inset, inset, -inset, -inset), "heart.fill", color_,
                    color_);
    painter->restore();
}

// `size` comes in device pixels: QIcon scales by the device pixel ratio first.
QPixmap TrayHeart::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap pixmap(size);
    // A new QPixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QList<QSize> TrayHeart::availableSizes(QIcon::Mode, QIcon::State) {
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64}) sizes.append(QSize(side, side));
    return sizes;
}
