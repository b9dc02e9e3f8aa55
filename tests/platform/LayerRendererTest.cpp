/*
 * Draws small layer trees with LayerRenderer and compares the pictures with the same scene made by
 * Qt's own painting and scaling. Images and outlines may differ within set limits, since the
 * renderer may place them on whole pixels, while text must match to the pixel. The last test
 * compares the renderer with itself, a part against the whole. Layers measure y upwards and
 * pictures downwards, so the expected pictures either flip the painter or work out the flipped
 * place. Root layers are anchored at their corner, which makes their coordinates start at the
 * picture's edge.
 */
#include "platform/LayerRenderer.h"

#include <QPainter>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Side of the square pictures, and also the height that y is flipped against.
constexpr int kSize = 200;

// A soft disc with a hard-edged stripe, so that both shading and edges count.
QImage sprite() {
    QImage image(60, 80, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(30, 40), 30);
    g.setColorAt(0, QColor(240, 120, 40));
    g.setColorAt(1, QColor(120, 40, 160, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 4, 56, 72));
    p.fillRect(QRectF(10, 36, 40, 8), QColor(30, 30, 30));
    return image;
}

// What Qt's smooth transformed drawing makes of the layer: the yardstick.
QImage smoothlyDrawn(const QImage& image, QPointF position, const LayerTransform& transform) {
    // Steps set on the painter last apply to the image first: it is turned upright, centred on the
    // origin, transformed, moved to the position and at the end flipped into the picture. With no
    // transform, the 60x80 sprite at (100, 100) has its top left corner at (70, 60).
    QImage out(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.translate(0, kSize);
    p.scale(1, -1);
    p.translate(position);
    // The layer's matrix stands on the left so that it acts before the move and the flip already
    // set; the other way round it would turn the sprite about the picture's corner.
    p.setTransform(transform.matrix() * p.transform());
    p.translate(-image.width() / 2.0, -image.height() / 2.0);
    // The flip above would leave the image upside down, so it is flipped once more within its own
    // height.
    p.translate(0, image.height());
    p.scale(1, -1);
    p.drawImage(QRectF(0, 0, image.width(), image.height()), image);
    return out;
}

struct Difference {
    double meanAlpha = 0;      // mean |alpha difference| over the picture
    double centroidShift = 0;  // between the alpha-weighted centres, px: whole-pixel
                               // placement moves by up to half a pixel each way
};

// Looks at alpha only, so a wrong colour of the right coverage passes. Both pictures must be at
// least kSize on each side.
Difference compare(const QImage& a, const QImage& b) {
    double diff = 0, wa = 0, wb = 0;
    QPointF ca, cb;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int aa = qAlpha(a.pixel(x, y)), ab = qAlpha(b.pixel(x, y));
            diff += std::abs(aa - ab);
            wa += aa;
            wb += ab;
            ca += QPointF(x, y) * aa;
            cb += QPointF(x, y) * ab;
        }
    }
    // The floor of 1 avoids dividing by zero for an empty picture. Its centre then counts as (0,
    // 0), so a sprite that was not drawn shows as a large shift.
    const QPointF shift = ca / std::max(wa, 1.0) - cb / std::max(wb, 1.0);
    // The mean includes the empty background: over 40000 pixels, a limit of 1.5 lets through a
    // total of 60000, about 235 pixels wrong from clear to opaque.
    return {diff / (kSize * kSize), std::hypot(shift.x(), shift.y())};
}

}  // namespace

TEST(LayerRenderer, SquashedAndTurnedImagesLookAsQtDrawsThem) {
    const QImage image = sprite();
    const struct {
        const char* what;
        LayerTransform transform;
    } rows[] = {
        {"still", LayerTransform::identity()},
        {"squashed", LayerTransform::scale(1.048, 0.92)},
        {"stretched", LayerTransform::scale(0.976, 1.032)},
        {"breathing", LayerTransform::scale(1.01, 1.035)},
        {"jiggling", LayerTransform::rotationZ(0.09)},
        {"swinging back", LayerTransform::rotationZ(-0.2337)},
        {"squashed and turned", LayerTransform{1.05, 0.95, 0.12, 0, 0}},
        {"spinning freely", LayerTransform::rotationZ(2.1)},
    };
    for (const auto& row : rows) {
        // The second position falls between pixels. Unscaled, the sprite's corner is at (67.3,
        // 55.4), and rounding that moves it by 0.3 and 0.4, or 0.5 px in all. The worst case, half
        // a pixel both ways, is 0.71 px and still below the limit of 0.75.
        for (const QPointF position : {QPointF(100, 100), QPointF(97.3, 104.6)}) {
            LayerPtr root = Layer::make();
            root->setAnchorPoint(QPointF(0, 0));
            root->setFrame(QRectF(0, 0, kSize, kSize));
            LayerPtr layer = Layer::make();
            layer->setBounds(QRectF(0, 0, image.width(), image.height()));
            layer->setPosition(position);
            layer->setContents(image);
            layer->setTransform(row.transform);
            root->addSublayer(layer);
            // Twice: the second frame may come from what the first prepared.
            for (int frame = 0; frame < 2; ++frame) {
                const QImage drawn = LayerRenderer::renderImage(*root, QSize(kSize, kSize), 1, 0);
                const Difference d = compare(drawn, smoothlyDrawn(image, position, row.transform));
                EXPECT_LT(d.meanAlpha, 1.5) << row.what << " at " << position.x();
                EXPECT_LT(d.centroidShift, 0.75) << row.what << " at " << position.x();
            }
        }
    }
}

TEST(LayerRenderer, ALargeImageDrawnSmallLooksAsSmoothScalingMakesIt) {
    // Large enough to be scaled from its half-size copy, with stripes that
    // a blur would wash out.
    QImage image = sprite().scaled(240, 320, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        QPainter p(&image);
        // SourceAtop keeps the sprite's alpha, so the stripes colour only what is already covered
        // and the outline stays soft.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        for (int x = 0; x < image.width(); x += 16) p.fillRect(QRect(x, 0, 8, 320), Qt::white);
    }
    // At 0.2 a stripe 8 px wide shrinks to 1.6 px, where careless sampling would lose or smear it.
    for (const double scale : {0.6, 0.45, 0.3, 0.2}) {
        LayerPtr root = Layer::make();
        root->setAnchorPoint(QPointF(0, 0));
        root->setFrame(QRectF(0, 0, kSize, kSize));
        LayerPtr layer = Layer::make();
        layer->setBounds(QRectF(0, 0, image.width(), image.height()));
        layer->setPosition(QPointF(100, 100));
        layer->setContents(image);
        // Squashed a little: drawn from a prepared frame.
        layer->setTransform(LayerTransform::scale(scale, scale * 1.025));
        root->addSublayer(layer);
        const QImage drawn = LayerRenderer::renderImage(*root, QSize(kSize, kSize), 1, 0);

        // The size is rounded to whole pixels before scaling: at 0.6, 240x320 becomes 144x196.8
        // and so 144x197.
        const QSize px(int(std::lround(image.width() * scale)),
                       int(std::lround(image.height() * scale * 1.025)));
        QImage expected(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        // No flip is needed, as the layer's centre is the middle of the picture. For 144x197 the
        // corner is at (28, 1.5), which rounds to (28, 2).
        p.drawImage(QPoint(int(std::lround(100 - px.width() / 2.0)),
                           int(std::lround(100 - px.height() / 2.0))),
                    image.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.end();
        // Every channel, over the sprite's own pixels: detail lost to a
        // blur shows in colour before it shows in coverage.
        double diff = 0;
        int pixels = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                // Skipping what is clear in both keeps the background from diluting the mean: at
                // 0.2 the sprite spans at most 48x66 of the 200x200 pixels.
                if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
                ++pixels;
                diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        }
        EXPECT_LT(diff / std::max(pixels, 1) / 4, 1.0) << scale;
        // Tighter than for turned sprites, because the expected image already sits on whole pixels
        // and no half pixel has to be allowed for.
        EXPECT_LT(compare(drawn, expected).centroidShift, 0.25) << scale;
    }
}

TEST(LayerRenderer, AGrowingOutlineLooksAsQtDrawsIt) {
    // A stroked heart-like outline, drawn at sizes it has not been drawn at.
    QPainterPath path;
    // With y upwards the tip at -30 is the bottom of the heart and the notch at 14 lies between
    // its lobes.
    path.moveTo(0, -30);
    path.cubicTo(-40, 0, -30, 30, 0, 14);
    path.cubicTo(30, 30, 40, 0, 0, -30);
    for (const double scale : {0.62, 0.85, 0.93}) {
        LayerPtr root = Layer::make();
        root->setAnchorPoint(QPointF(0, 0));
        root->setFrame(QRectF(0, 0, kSize, kSize));
        LayerPtr shape = Layer::make(LayerKind::Shape);
        // Empty bounds: the outline lies wholly outside them and must be drawn all the same.
        shape->setBounds(QRectF(0, 0, 0, 0));
        shape->setAnchorPoint(QPointF(0, 0));
        shape->setPosition(QPointF(100.3, 99.6));
        shape->setPath(path);
        shape->setFillColor(QColor(230, 60, 90));
        shape->setStrokeColor(Qt::white);
        shape->setLineWidth(3);
        shape->setTransform(LayerTransform::scale(scale, scale));
        root->addSublayer(shape);
        const QImage drawn = LayerRenderer::renderImage(*root, QSize(kSize, kSize), 1, 0);

        QImage expected(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, kSize);
        p.scale(1, -1);
        p.translate(100.3, 99.6);
        // Set after the move, so the outline grows about its own origin. The pen grows with it: at
        // 0.62 the 3 px line is 1.86 px wide.
        p.scale(scale, scale);
        p.fillPath(path, QColor(230, 60, 90));
        // The stroke comes after the fill and covers the inner half of its width; in the other
        // order the fill would hide that half.
        p.strokePath(path, QPen(Qt::white, 3));
        p.end();
        const Difference d = compare(drawn, expected);
        EXPECT_LT(d.meanAlpha, 1.5) << scale;
        EXPECT_LT(d.centroidShift, 0.75) << scale;
    }
}

TEST(LayerRenderer, TextIsDrawnAsQtLaysItOutAndFollowsItsString) {
    const struct {
        const char* what;
        Qt::Alignment alignment;
        bool wrapped;
        const char* string;
        double size = 15.4;
    } rows[] = {
        {"left", Qt::AlignLeft, false, "Merhaba!"},
        {"centred", Qt::AlignHCenter, false, "<b>not</b> markup"},
        {"right", Qt::AlignRight, false, "ünïcode 日本語"},
        {"wrapped", Qt::AlignHCenter, true, "a longer line that wraps onto a second one"},
        {"past its bounds", Qt::AlignHCenter, false,
         "a line far too long to fit inside its bounds"},
        // A colour emoji as large as a note's handwriting.
        {"with a colour emoji", Qt::AlignLeft, false, "🎙️ not", 34},
    };
    const QRectF bounds(0, 0, 150, 50);
    const QPointF topLeft(30.37, 40.61);  // y down
    for (const auto& row : rows) {
        LayerPtr root = Layer::make();
        root->setAnchorPoint(QPointF(0, 0));
        root->setFrame(QRectF(0, 0, kSize, kSize));
        LayerPtr text = Layer::make(LayerKind::Text);
        text->setBounds(bounds);
        // With y upwards, anchor (0, 1) is the top left corner, so the position below is that
        // corner flipped: 200 - 40.61 = 159.39.
        text->setAnchorPoint(QPointF(0, 1));
        text->setPosition(QPointF(topLeft.x(), kSize - topLeft.y()));
        text->setFontSize(row.size);
        text->setForegroundColor(QColor(40, 40, 90));
        text->setAlignmentMode(row.alignment);
        text->setWrapped(row.wrapped);
        root->addSublayer(text);
        // Drawn once with another string first: the second drawing must not
        // keep what the first laid out. At twice the density too, where Qt's
        // prepared text puts a colour emoji above its line.
        for (const double scale : {1.0, 2.0})
            for (const QString& string : {QString("first"), QString::fromUtf8(row.string)}) {
                text->setString(string);
                const QImage drawn =
                    LayerRenderer::renderImage(*root, QSize(kSize, kSize), scale, 0);

                QImage expected(kSize * scale, kSize * scale, QImage::Format_ARGB32_Premultiplied);
                // Set before the painter opens, so that it works in the same logical units at both
                // densities while the picture has 400x400 pixels at 2.
                expected.setDevicePixelRatio(scale);
                expected.fill(Qt::transparent);
                QPainter p(&expected);
                p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                p.translate(topLeft);
                QFont font;
                // Font sizes are whole pixels here, so 15.4 is drawn as 15, and the layer has to
                // round alike.
                font.setPixelSize(int(std::lround(row.size)));
                p.setFont(font);
                p.setPen(QColor(40, 40, 90));
                QTextOption option(row.alignment | Qt::AlignTop);
                option.setWrapMode(row.wrapped ? QTextOption::WordWrap : QTextOption::NoWrap);
                // drawText() takes the string literally, so the row with <b> must show its tags.
                p.drawText(QRectF(QPointF(), bounds.size()), string, option);
                p.end();
                EXPECT_EQ(drawn, expected)
                    << row.what << " at " << scale << ": " << string.toStdString();
            }
    }
}

TEST(LayerRenderer, APartDrawnAloneMatchesTheWholeTreeThere) {
    // Layers of every kind, some turned or nested, some partly outside each part.
    LayerPtr root = Layer::make();
    root->setAnchorPoint(QPointF(0, 0));
    root->setFrame(QRectF(0, 0, kSize, kSize));
    LayerPtr figure = Layer::make();
    figure->setBounds(QRectF(0, 0, 60, 80));
    figure->setPosition(QPointF(60.4, 130.7));
    figure->setContents(sprite());
    // The offset and blur carry the shadow past the figure's bounds, so a part can hold shadow
    // without touching the figure itself.
    figure->setShadow(Qt::black, 0.4, 6, QSizeF(2, -3));
    root->addSublayer(figure);
    LayerPtr group = Layer::make();
    group->setBounds(QRectF(0, 0, 90, 70));
    group->setPosition(QPointF(140, 60));
    group->setTransform(LayerTransform::rotationZ(0.3));
    group->setBackgroundColor(QColor(30, 90, 200, 160));
    LayerPtr heart = Layer::make(LayerKind::Shape);
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, 24, 20));
    heart->setBounds(QRectF(0, 0, 24, 20));
    heart->setPath(path);
    heart->setFillColor(QColor(230, 40, 80));
    // Centred at 80 and 24 wide, it ends at 92, two past the group's width of 90. Skipping a group
    // by its own bounds alone could lose that edge.
    heart->setPosition(QPointF(80, 60));  // reaches past the group
    group->addSublayer(heart);
    root->addSublayer(group);
    LayerPtr label = Layer::make(LayerKind::Text);
    label->setBounds(QRectF(0, 0, 120, 24));
    label->setPosition(QPointF(100.5, 20.25));
    label->setString("bir not");
    label->setFontSize(14);
    label->setForegroundColor(Qt::white);
    label->setBackgroundColor(QColor(0, 0, 0, 120));
    root->addSublayer(label);

    const QImage whole = LayerRenderer::renderImage(*root, QSize(kSize, kSize), 1, 0);
    // Parts are in picture pixels with y downwards. They range from the full picture to a 3x3
    // corner that lies clear of the bounds of the figure, group and label.
    for (const QRect part : {QRect(0, 0, 200, 200), QRect(30, 50, 40, 30), QRect(150, 150, 50, 50),
                             QRect(120, 100, 80, 60), QRect(90, 170, 60, 20), QRect(5, 5, 3, 3)}) {
        QImage drawn(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setClipRect(part);
        LayerRenderer::render(*root, p, kSize, 0, part);
        p.end();
        // Only the part is compared. Exact equality means that shadow, turned edges and text may
        // not depend on where the drawing was cut off.
        EXPECT_EQ(drawn.copy(part), whole.copy(part))
            << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
}
