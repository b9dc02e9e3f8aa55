/*
 * Builds a stamp as a tree of layers and, where a bitmap is wanted, renders that tree. `layer`
 * sizes the paper, the picture area and most of the text from fractions of the width `s`, so one
 * drawing serves different sizes. `image` calls `layer`, centres the result on a larger empty
 * canvas and passes that to LayerRenderer.
 */
#include "keepsakes/StampArt.h"

#include "platform/LayerRenderer.h"
#include "stage/Anim.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace StampArt {

LayerPtr layer(const Stamp& stamp, double s, bool earned, double scaleFactor) {
    const double h = 1.2 * s, r = 0.045 * s;
    LayerPtr root = plain();
    root->setBounds(QRectF(0, 0, s, h));

    // The perforation: circles on every edge, cut out by the even-odd rule.
    QPainterPath path;
    // Under this rule the part of a circle inside the rectangle is enclosed twice and stays
    // unfilled; a winding fill would paint it like the rest of the paper.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(0, 0, s, h));
    // Centres lie 3r apart, which leaves r of paper between neighbours. Starting at 1.5r keeps the
    // two circles nearest the first corner apart. For s = 64, r is 2.88 and x runs from 4.32 to
    // 56.16: seven circles.
    for (double x = 1.5 * r; x < s; x += 3 * r) {
        path.addEllipse(QPointF(x, 0), r, r);
        path.addEllipse(QPointF(x, h), r, r);
    }
    for (double y = 1.5 * r; y < h; y += 3 * r) {
        path.addEllipse(QPointF(0, y), r, r);
        path.addEllipse(QPointF(s, y), r, r);
    }
    LayerPtr paper = plain(LayerKind::Shape);
    paper->setFrame(root->bounds());
    paper->setPath(path);
    paper->setFillColor(QColor::fromRgbF(1, 0.99, 0.96));
    paper->setShadow(Qt::black, 0.25, 3, QSizeF(0, -1));
    root->addSublayer(paper);

    const QRectF area = root->bounds().adjusted(0.1 * s, 0.1 * s, -0.1 * s, -0.1 * s);
    LayerPtr picture = plain();
    picture->setFrame(area);
    picture->setCornerRadius(2);
    picture->setBackgroundColor(earned ? stamp.color : QColor::fromRgbF(0.78, 0.78, 0.78));
    root->addSublayer(picture);

    LayerPtr emoji = plain(LayerKind::Text);
    emoji->setString(earned ? stamp.emoji : QString::fromUtf8("\U0001F512"));
    emoji->setFontSize(0.36 * s);
    emoji->setAlignmentMode(Qt::AlignHCenter);
    emoji->setContentsScale(scaleFactor);
    emoji->setFrame(QRectF(0, 0.36 * area.height(), area.width(), 0.46 * s));
    picture->addSublayer(emoji);

    LayerPtr caption = plain(LayerKind::Text);
    QFont bold;
    bold.setBold(true);
    caption->setFont(bold);
    caption->setString(stamp.title);
    // A long title (in some languages) gets smaller rather than cut at the edges.
    double captionSize = std::max(7.0, 0.12 * s);
    const double room = area.width() - 4;
    // For s = 64 the size starts at 7.68 with 47.2 points of room. A title that fits at no step
    // leaves the loop at 4.68 and is drawn at that size.
    for (; captionSize > 5; captionSize -= 0.5) {
        QFont measured = bold;
        measured.setPixelSize(std::max(1, int(std::lround(captionSize))));
        if (QFontMetricsF(measured).horizontalAdvance(stamp.title) <= room) break;
    }
    caption->setFontSize(captionSize);
    caption->setForegroundColor(Qt::white);
    caption->setAlignmentMode(Qt::AlignHCenter);
    caption->setContentsScale(scaleFactor);
    caption->setFrame(QRectF(2, 0.1 * area.height(), area.width() - 4, 0.18 * s));
    picture->addSublayer(caption);
    return root;
}

QImage image(const Stamp& stamp, double size, bool earned) {
    constexpr double kMargin = 6, kScale = 2;
    LayerPtr stampLayer = layer(stamp, size, earned, kScale);
    LayerPtr canvas = plain();
    // The margin gives the paper's shadow space outside the stamp. Size 64 makes 76 x 88.8 points,
    // rounded to 76 x 89 for the bitmap.
    const QSizeF points(size + 2 * kMargin, 1.2 * size + 2 * kMargin);
    canvas->setFrame(QRectF(QPointF(), points));
    stampLayer->setPosition(QPointF(points.width() / 2, points.height() / 2));
    canvas->addSublayer(stampLayer);
    QImage image = LayerRenderer::renderImage(*canvas, points.toSize(), kScale);
    if (!image.isNull()) image.setDevicePixelRatio(kScale);
    return image;
}

}  // namespace StampArt
