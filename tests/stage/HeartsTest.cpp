/*
 * Checks the heart outline, the styled heart layer and the two effects built from hearts, a burst
 * into a given layer and a sprinkle in a window of its own. Shapes and colours are read straight
 * after the call. Lifetimes are tested by advancing the virtual clock to just before or just after
 * the moment something should vanish.
 */
#include "platform/RunLoop.h"
#include "stage/Hearts.h"
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

QPointF point(const QPainterPath& path, int i) {
    const auto e = path.elementAt(i);
    return QPointF(e.x, e.y);
}

// Compares by distance, because the curve's points come from floating-point sines and cosines.
bool near(QPointF a, QPointF b) {
    return QLineF(a, b).length() < 1e-9;
}

}  // namespace

TEST(Hearts, PathFollowsTheParametricCurve) {
    // At size 34 one unit of the curve is one point. The expected points fit the well-known heart
    // curve raised by 2.5: at t = 0, 13 - 5 - 2 - 1 = 5 gives 7.5, and at t = pi, -17 gives -14.5.
    const QPainterPath p = Hearts::path(34);
    // This must stop the test on failure, since the lines below index elements up to 120. With 120
    // segments for the full turn, element 30 is a quarter of it.
    ASSERT_GE(p.elementCount(), 121) << "the start and 120 segments";
    EXPECT_TRUE(near(point(p, 0), {0, 7.5})) << "the notch between the lobes";
    EXPECT_TRUE(near(point(p, 30), {16, 6.5})) << "t = pi/2, the right lobe's side";
    EXPECT_TRUE(near(point(p, 60), {0, -14.5})) << "t = pi, the tip, pointing down";
    EXPECT_TRUE(near(point(p, 120), point(p, 0))) << "ends where it started";
    const QRectF box = p.boundingRect();
    EXPECT_NEAR(box.left(), -16, 1e-3);
    EXPECT_NEAR(box.right(), 16, 1e-3);
    // The y axis points up here, so QRectF's top(), the smallest y, is the heart's lower tip.
    EXPECT_NEAR(box.top(), -14.5, 1e-9);
    EXPECT_NEAR(box.bottom(), 14.42, 0.01);

    // Scales with the size.
    EXPECT_TRUE(near(point(Hearts::path(68), 60), {0, -29}));
}

TEST(Hearts, LayerOutlineIsAtLeastTwoPointsWide) {
    struct Row {
        // The width is 0.07 of the size but not less than 2: size 28 would give 1.96 and is raised
        // to 2, while 30 gives 2.1.
        double size, lineWidth;
    } rows[] = {{20, 2}, {28, 2}, {30, 2.1}, {46, 3.22}};
    for (const Row& r : rows) {
        LayerPtr heart = Hearts::layer(r.size, 2);
        EXPECT_NEAR(heart->lineWidth(), r.lineWidth, 1e-9) << r.size;
        EXPECT_TRUE(heart->bounds().isEmpty()) << "drawn centred on its position";
        EXPECT_EQ(heart->fillColor(), Hearts::red());
        EXPECT_DOUBLE_EQ(heart->contentsScale(), 2);
    }
}

TEST(Hearts, BurstAddsThirteenHeartsAndRemovesThemAll) {
    VirtualTime vt;
    LayerPtr target = Layer::make();
    Hearts::burst(QPointF(150, 150), *target, 1);
    ASSERT_EQ(target->sublayers().size(), 13u);
    const LayerPtr big = target->sublayers().front();
    EXPECT_EQ(big->path(), Hearts::path(46));

    // The small hearts fly out 60 to 115 pt in their own twelfth of the circle.
    for (size_t i = 1; i < 13; ++i) {
        const Layer& small = *target->sublayers()[i];
        const QPointF d = small.position() - QPointF(150, 150);
        const double distance = std::hypot(d.x(), d.y());
        EXPECT_GE(distance, 60 - 1e-9);
        EXPECT_LE(distance, 115 + 1e-9);
        // The outline is 32 wide at size 34, so the width times 34 / 32 gives back the size the
        // heart was made with.
        const double size = small.path().boundingRect().width() * 34 / 32;
        EXPECT_GE(size, 12 - 1e-6);
        EXPECT_LE(size, 20 + 1e-6);
        EXPECT_TRUE(Hearts::palette().contains(small.fillColor()));
    }

    RunLoop::advance(0.33);
    EXPECT_EQ(target->sublayers().size(), 12u) << "the big heart goes after 0.32 s";
    // The two steps add up to 0.81 s, just past the small hearts' 0.8 s.
    RunLoop::advance(0.48);
    EXPECT_TRUE(target->sublayers().empty()) << "none left after 0.8 s";
}

TEST(Hearts, SprinkleUsesThePaletteInOrderAndClosesItsWindow) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    const int before = int(StageWindow::live().size());
    Hearts::sprinkle(QPointF(700, 600), laptop());
    ASSERT_EQ(int(StageWindow::live().size()), before + 1);
    StageWindow* window = StageWindow::live().last();
    EXPECT_EQ(window->frame(), QRectF(600, 600, 200, 170));
    EXPECT_EQ(window->level(), WindowLevel::aboveMenuBar);
    EXPECT_FALSE(window->isClickable());

    const auto& hearts = window->root()->sublayers();
    ASSERT_EQ(hearts.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hearts[i]->fillColor(), Hearts::palette()[i % 3]) << i;

    RunLoop::advance(1.29);
    // Only the pointer is looked up in the live list. It is not dereferenced, so the same check
    // works after the window has closed.
    EXPECT_TRUE(StageWindow::live().contains(window));
    RunLoop::advance(0.02);
    EXPECT_FALSE(StageWindow::live().contains(window));
}
