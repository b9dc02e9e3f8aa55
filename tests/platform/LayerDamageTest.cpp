#include "platform/LayerRenderer.h"

#include <QPainter>

#include <random>

#include <gtest/gtest.h>

namespace {

constexpr int kHeight = 300;

LayerPtr box(const QRectF& frame) {
    LayerPtr layer = Layer::make();
    layer->setFrame(frame);
    layer->setBackgroundColor(Qt::red);
    return layer;
}

// The device rect a box covers in a tree kHeight tall: flipped, with the
// pixel antialiased edges reach on every side.
QRect covered(const QRectF& r) {
    return QRectF(r.x(), kHeight - r.y() - r.height(), r.width(), r.height())
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

// A root with a still panel of nested boxes beside one box that moves, three
// levels down in a group of its own.
struct Tree {
    LayerPtr root = Layer::make();
    LayerPtr panel = box(QRectF(200, 20, 150, 150));
    LayerPtr group = Layer::make();
    LayerPtr inner = Layer::make();
    LayerPtr mover = box(QRectF(20, 30, 40, 50));

    Tree() {
        root->setAnchorPoint(QPointF(0, 0));
        root->setFrame(QRectF(0, 0, 400, kHeight));
        for (int i = 0; i < 4; ++i) panel->addSublayer(box(QRectF(10 + 30 * i, 10, 20, 20)));
        root->addSublayer(panel);
        group->setAnchorPoint(QPointF(0, 0));
        group->setFrame(QRectF(0, 0, 200, 200));
        inner->setAnchorPoint(QPointF(0, 0));
        inner->setFrame(QRectF(0, 0, 200, 200));
        root->addSublayer(group);
        group->addSublayer(inner);
        inner->addSublayer(mover);
    }
    QRegion pass(double time = 0) { return LayerRenderer::damage(*root, kHeight, time); }
};

}  // namespace

TEST(LayerDamage, AMoveDeepInAQuietTreeCoversItsOldAndNewRectAndNothingElse) {
    Tree tree;
    EXPECT_FALSE(tree.pass().isEmpty());  // the first pass covers everything
    // Quiet passes in a row: subtrees without changes are skipped from now on.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(tree.pass().isEmpty()) << i;

    tree.mover->setPosition(QPointF(140, 90));
    EXPECT_EQ(tree.pass(),
              QRegion(covered(QRectF(20, 30, 40, 50))) + covered(QRectF(120, 65, 40, 50)));
    EXPECT_TRUE(tree.pass().isEmpty());

    // A layer above it moving takes it along, even though it did not change.
    tree.group->setPosition(QPointF(10, 0));
    EXPECT_EQ(tree.pass(),
              QRegion(covered(QRectF(120, 65, 40, 50))) + covered(QRectF(130, 65, 40, 50)));

    // A box of the still panel leaving: only where it was.
    const LayerPtr leaving = tree.panel->sublayers()[2];
    tree.pass();
    leaving->removeFromSuperlayer();
    EXPECT_EQ(tree.pass(), QRegion(covered(QRectF(270, 30, 20, 20))));
}

TEST(LayerDamage, ManyMovesCoverExactlyTheUnionOfTheirOldAndNewRects) {
    // Boxes on a grid of 4 points: once padded, their rects overlap, nest,
    // abut side by side and stack in rows of the same width.
    LayerPtr root = Layer::make();
    root->setAnchorPoint(QPointF(0, 0));
    root->setFrame(QRectF(0, 0, 400, kHeight));
    std::mt19937 random(7);
    auto frame = [&] {
        std::uniform_int_distribution<int> cell(0, 24), size(1, 8);
        return QRectF(4 * cell(random), 4 * cell(random), 4 * size(random), 4 * size(random));
    };
    std::vector<std::pair<LayerPtr, QRectF>> boxes;
    for (int i = 0; i < 12; ++i) {
        boxes.emplace_back(box(frame()), QRectF());
        boxes.back().second = boxes.back().first->frame();
        root->addSublayer(boxes.back().first);
    }
    LayerRenderer::damage(*root, kHeight, 0);
    for (int round = 0; round < 200; ++round) {
        QRegion expected;
        for (auto& [layer, was] : boxes) {
            if (random() % 3 == 0) continue;  // some stay
            const QRectF now = frame();
            if (now == was) continue;
            layer->setFrame(now);
            expected += covered(was);
            expected += covered(now);
            was = now;
        }
        ASSERT_EQ(LayerRenderer::damage(*root, kHeight, 0), expected) << round;
    }
}

TEST(LayerDamage, AnAnimationDeepDownIsCoveredUntilItEndsAndThenNoMore) {
    Tree tree;
    tree.pass(0);
    LayerAnimation move;
    move.keyPath = "position";
    move.from = QPointF(40, 55);
    move.to = QPointF(140, 55);
    move.duration = 1;
    move.beginTime = 1;
    tree.mover->addAnimation(move, "move");
    EXPECT_FALSE(tree.pass(0.5).isEmpty());  // fills nothing backwards, yet it will run
    const QRegion half = tree.pass(1.5);
    EXPECT_TRUE(half.contains(covered(QRectF(70, 30, 40, 50)))) << half.boundingRect().x();
    const QRegion end = tree.pass(2.5);  // back at the model position
    EXPECT_TRUE(end.contains(covered(QRectF(20, 30, 40, 50))));
    EXPECT_TRUE(tree.pass(3).isEmpty());
    EXPECT_TRUE(tree.pass(4).isEmpty());
}

TEST(LayerDamage, AModelChangeAtTheSameClockTimeIsDrawnWhileTheLayerAnimates) {
    // Presentation values are worked out once a frame; a change in between
    // must not be drawn from the values worked out before it.
    LayerPtr root = Layer::make();
    root->setAnchorPoint(QPointF(0, 0));
    root->setFrame(QRectF(0, 0, 100, 100));
    LayerPtr layer = box(QRectF(10, 10, 40, 40));
    root->addSublayer(layer);
    LayerAnimation fade;
    fade.keyPath = "opacity";
    fade.from = 1.0;
    fade.to = 1.0;
    fade.duration = 10;
    fade.beginTime = 1;
    layer->addAnimation(fade, "fade");
    const QPoint inside(30, 70);
    EXPECT_EQ(LayerRenderer::renderImage(*root, QSize(100, 100), 1, 2).pixelColor(inside),
              QColor(Qt::red));
    layer->setBackgroundColor(Qt::blue);
    EXPECT_EQ(LayerRenderer::renderImage(*root, QSize(100, 100), 1, 2).pixelColor(inside),
              QColor(Qt::blue));
    layer->setPosition(QPointF(70, 70));
    EXPECT_EQ(LayerRenderer::renderImage(*root, QSize(100, 100), 1, 2).pixelColor(inside).alpha(),
              0);
}

namespace {

// Soft-edged stripes: resampling methods differ on them.
QImage stripes(QColor colour) {
    QImage image(90, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int x = 0; x < image.width(); x += 7) {
        colour.setAlpha(100 + 2 * x);
        p.fillRect(QRectF(x + 0.4, 0, 3.3, 60), colour);
    }
    return image;
}

}  // namespace

TEST(LayerRenderer, ImagesPreparedAtAnotherSizeAreSharedBoundedAndReplaced) {
    LayerRenderer::releasePreparedFrames();
    const QImage red = stripes(QColor(220, 30, 30));
    LayerPtr root = Layer::make();
    root->setAnchorPoint(QPointF(0, 0));
    root->setFrame(QRectF(0, 0, 200, 100));
    auto sprite = [&](double x) {
        LayerPtr layer = Layer::make();
        layer->setAnchorPoint(QPointF(0, 0));
        layer->setFrame(QRectF(x, 20, 57, 41));  // smaller than the image
        layer->setContents(red);
        root->addSublayer(layer);
        return layer;
    };
    auto render = [&] { return LayerRenderer::renderImage(*root, QSize(200, 100), 1, 0); };
    LayerPtr first = sprite(10);
    render();  // first sight of the size
    const QImage settled = render();
    const qint64 oneSprite = LayerRenderer::preparedFrameBytes();
    EXPECT_GT(oneSprite, 0);
    const QRect firstRect(10, 39, 57, 41), secondRect(110, 39, 57, 41);

    // A second layer showing the image at that size prepares nothing of its own.
    LayerPtr second = sprite(110);
    for (int frame = 0; frame < 2; ++frame) {
        const QImage both = render();
        EXPECT_EQ(both.copy(secondRect), settled.copy(firstRect)) << frame;
        EXPECT_EQ(LayerRenderer::preparedFrameBytes(), oneSprite) << frame;
    }

    // Moving only: the same pixels at the new place, even once the prepared
    // frames are let go.
    LayerRenderer::releasePreparedFrames();
    EXPECT_EQ(LayerRenderer::preparedFrameBytes(), 0);
    second->setPosition(QPointF(100, 20));
    EXPECT_EQ(render().copy(secondRect.translated(-10, 0)), settled.copy(firstRect));

    // Another image of the same size is shown, not the one prepared before.
    first->setContents(stripes(QColor(30, 30, 220)));
    for (int frame = 0; frame < 2; ++frame) {
        const QImage shown = render().copy(firstRect);
        int bluish = 0, reddish = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.alpha() < 64) continue;
                bluish += c.blue() > c.red();
                reddish += c.red() > c.blue();
            }
        }
        EXPECT_GT(bluish, 100) << frame;
        EXPECT_EQ(reddish, 0) << frame;
    }

    // A growing sprite shows a new size on every frame: the frames kept stay
    // within their budget.
    QImage large = stripes(QColor(220, 30, 30)).scaled(720, 480);
    first->setContents(large);
    for (int w = 100; w < 680; w += 4) {
        first->setFrame(QRectF(0, 0, w, w * 2 / 3));
        render();
        render();
    }
    EXPECT_LE(LayerRenderer::preparedFrameBytes(), LayerRenderer::kPreparedFrameBudget);
    EXPECT_GT(LayerRenderer::preparedFrameBytes(), LayerRenderer::kPreparedFrameBudget / 2);
    LayerRenderer::releasePreparedFrames();
}
