#include "GameViewsFixture.h"

#include "games/SketchPad.h"
#include "games/SketchView.h"

#include <QPainter>

#include <QSignalSpy>

namespace {

class SketchPadTest : public GameViewsFixture {};

}  // namespace

TEST_F(SketchPadTest, EachDragIsOneLineOfItsPointsClampedToThePad) {
    auto* pad = show(new SketchPad);
    EXPECT_EQ(pad->size(), QSize(240, 170));
    QSignalSpy changed(pad, &SketchPad::linesChanged);

    // A click without movement: a one-point line.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(10, 20));
    // A drag past the border keeps drawing along it.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(200, 100));
    pad->dragChanged(QPointF(300, 100));
    pad->dragChanged(QPointF(-5, 400));
    pad->dragChanged(QPointF(-5, 400));  // repeated points are kept
    pad->dragEnded();
    ASSERT_EQ(pad->lines().size(), 2);
    EXPECT_EQ(pad->lines()[0].points, (QList<QPointF>{{10, 20}}));
    EXPECT_EQ(pad->lines()[1].points, (QList<QPointF>{{200, 100}, {240, 100}, {0, 170}, {0, 170}}));
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(changed.last().first().value<QList<GameLine>>(), pad->lines());

    // Disabled: a drag adds nothing, but its end still ends the line.
    pad->dragChanged(QPointF(50, 50));  // a drag begins
    pad->setEnabledForDrawing(false);
    pad->dragChanged(QPointF(60, 60));
    pad->dragEnded();
    pad->setEnabledForDrawing(true);
    pad->dragChanged(QPointF(70, 70));
    ASSERT_EQ(pad->lines().size(), 4);
    EXPECT_EQ(pad->lines()[2].points, (QList<QPointF>{{50, 50}}));
    EXPECT_EQ(pad->lines()[3].points, (QList<QPointF>{{70, 70}}));
}

TEST_F(SketchPadTest, ADrawingScalesFromItsTopLeftCornerWithAStrokeToMatch) {
    struct Row {
        QSizeF size;
        double scale, stroke;
    } rows[] = {
        {{240, 170}, 1, 3},
        {{210, 148.75}, 0.875, 2.625},
        {{480, 170}, 1, 3},    // too wide: spare room at the right
        {{48, 34}, 0.2, 1.8},  // the stroke never thins below 0.6 × 3
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(SketchView::scale(row.size), row.scale) << row.size.width();
        EXPECT_DOUBLE_EQ(SketchView::strokeWidth(row.size), row.stroke) << row.size.width();
    }

    // A one-point line shows as a round dot in the ink, where it was drawn.
    QImage image(240, 170, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SketchView::paint(p, QRectF(0, 0, 240, 170), {GameLine{{{100, 60}}}}, Qt::black, Qt::gray);
    p.end();
    EXPECT_LT(image.pixelColor(100, 60).lightness(), 80);
    EXPECT_LT(image.pixelColor(100, 59).lightness(), 80);
    EXPECT_GT(image.pixelColor(100, 66).lightness(), 200);
}
