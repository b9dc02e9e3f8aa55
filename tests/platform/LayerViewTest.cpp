/*
 * Checks how much of a layer view is repainted when its layers change: nothing for a value that
 * stays equal, the old and new places for a move, the layer's own rectangle for a fade. Each test
 * takes virtual time, shows counting views and lets the first paints settle, then resets the
 * counters, makes a change, settles again and reads them. Expected rectangles are written in y-up
 * layer coordinates and go through one helper into widget coordinates.
 */
#include "platform/LayerClock.h"
#include "platform/LayerView.h"
#include "platform/RunLoop.h"
#include "support/Repaints.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr double kFrame = LayerClock::kFrameInterval;

// A shown view that counts its paints and keeps the region of each.
class CountingView : public LayerView {
  public:
    // The size is fixed before showing, since the coordinate helper and the root frame row count
    // on 400 by 300. Without the wait for exposure the window might get no paint events, and a
    // count of 0 would prove nothing.
    CountingView() {
        resize(400, 300);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    int paints = 0;
    // Grows with every paint until a test assigns an empty region, so it must be reset before a
    // change whose area is checked.
    QRegion painted;
    int mostRects = 0;  // in one paint

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted += event->region();
        mostRects = std::max(mostRects, int(event->region().rectCount()));
        LayerView::paintEvent(event);
    }
};

LayerPtr box(const QRectF& frame) {
    LayerPtr layer = Layer::make();
    layer->setFrame(frame);
    layer->setBackgroundColor(Qt::red);
    return layer;
}

// y-up layer coordinates of a 300 pt tall view to Qt's widget coordinates.
QRect qtRect(const QRectF& r) {
    // The flip uses the frame's upper edge: y 30 with height 50 gives a top of 300 - 30 - 50 =
    // 220. toAlignedRect rounds outward, so a fractional frame is still covered whole.
    return QRectF(r.x(), 300 - r.y() - r.height(), r.width(), r.height()).toAlignedRect();
}

}  // namespace

TEST(LayerView, SettingAnUnchangedValueRepaintsNothing) {
    VirtualTime vt;
    CountingView view;
    LayerPtr layer = box(QRectF(20, 30, 40, 50));
    layer->setShadow(Qt::black, 0.3, 4, QSizeF(0, -2));
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    layer->setContents(image);
    view.root()->addSublayer(layer);
    settleRepaints();
    // Shows that this view does paint; otherwise the zero counts below would pass for a view that
    // never draws.
    ASSERT_GT(view.paints, 0);

    // Opacity, hidden and transform were not set above, so their rows rely on 1, false and
    // identity being a new layer's values. The other rows repeat what the layer or root already
    // has.
    const struct {
        const char* what;
        std::function<void(Layer&)> set;
    } rows[] = {
        {"position", [](Layer& l) { l.setPosition(l.position()); }},
        {"frame", [](Layer& l) { l.setFrame(l.frame()); }},
        {"opacity", [](Layer& l) { l.setOpacity(1); }},
        {"hidden", [](Layer& l) { l.setHidden(false); }},
        {"background", [](Layer& l) { l.setBackgroundColor(Qt::red); }},
        {"transform", [](Layer& l) { l.setTransform(LayerTransform::identity()); }},
        {"contents", [](Layer& l) { l.setContents(l.contents()); }},
        {"shadow", [](Layer& l) { l.setShadow(Qt::black, 0.3, 4, QSizeF(0, -2)); }},
        {"key path", [](Layer& l) { l.setValue("position", l.position()); }},
        {"key path part", [](Layer& l) { l.setValue("position.x", l.position().x()); }},
        {"root frame", [&](Layer&) { view.root()->setFrame(QRectF(0, 0, 400, 300)); }},
    };
    for (const auto& row : rows) {
        view.paints = 0;
        row.set(*layer);
        // Settled inside the loop, so that a repaint is charged to the row that caused it.
        settleRepaints(1);
        EXPECT_EQ(view.paints, 0) << row.what;
    }

    // A real change repaints where the layer was and where it is, not the view.
    view.paints = 0;
    view.painted = QRegion();
    layer->setPosition(layer->position() + QPointF(100, 0));
    settleRepaints();
    EXPECT_EQ(view.paints, 1);
    const QRect bound = view.painted.boundingRect();
    // The layer moves from x 20 to 120 and is 40 wide, so both places together run from 20 to 160,
    // a width of 140. The limits of 180 and 80 leave some room for the shadow.
    EXPECT_TRUE(bound.contains(qtRect(QRectF(20, 30, 140, 50))));
    EXPECT_LT(bound.width(), 180) << "the two positions and the shadow, not 400 pt";
    EXPECT_LT(bound.height(), 80);

    // A removed layer's place is cleared, nothing else.
    view.paints = 0;
    view.painted = QRegion();
    layer->removeFromSuperlayer();
    settleRepaints();
    EXPECT_EQ(view.paints, 1);
    EXPECT_TRUE(view.painted.boundingRect().contains(qtRect(QRectF(120, 30, 40, 50))));
    // Taking in the first place at x 20 as well would make this at least 140 wide.
    EXPECT_LT(view.painted.boundingRect().width(), 80);
}

TEST(LayerView, AStillViewIsNotRepaintedWhileAnotherAnimates) {
    VirtualTime vt;
    CountingView still, moving;
    still.root()->addSublayer(box(QRectF(10, 10, 30, 30)));
    LayerPtr dot = box(QRectF(300, 200, 20, 20));
    moving.root()->addSublayer(dot);
    settleRepaints();

    still.paints = moving.paints = 0;
    moving.painted = QRegion();
    LayerAnimation fade;
    fade.keyPath = "opacity";
    fade.from = 1.0;
    fade.to = 0.2;
    fade.duration = 0.5;
    dot->addAnimation(fade, "fade");
    // Qt merges update requests that wait for the same paint, so time moves one frame interval per
    // step to let the ticks be counted apart.
    for (int i = 0; i < 40; ++i) settleRepaints(kFrame);

    EXPECT_EQ(still.paints, 0);
    EXPECT_GE(moving.paints, 25) << "every tick of the half second";
    // The dot's 20 pt square with 4 pt to spare on each side, checked against the union of all
    // paints of the fade.
    EXPECT_TRUE(qtRect(QRectF(296, 196, 28, 28)).contains(moving.painted.boundingRect()))
        << "only the animated layer's rectangle";

    // Once the animation is over, neither view wakes again.
    still.paints = moving.paints = 0;
    settleRepaints(5);
    EXPECT_EQ(still.paints, 0);
    EXPECT_EQ(moving.paints, 0);
    // A clock that went on ticking without painting would pass both counts above.
    EXPECT_FALSE(LayerClock::shared().isTicking());
}

TEST(LayerView, ANearbyMoveRepaintsOneRectangleAndFarChangesStayApart) {
    VirtualTime vt;
    CountingView view;
    LayerPtr near = box(QRectF(20, 30, 60, 80));
    LayerPtr far = box(QRectF(330, 220, 20, 20));
    view.root()->addSublayer(near);
    view.root()->addSublayer(far);
    settleRepaints();

    // The old and new places overlap: one rectangle, which lets images be
    // copied whole instead of clipped span by span.
    view.paints = view.mostRects = 0;
    view.painted = QRegion();
    near->setPosition(near->position() + QPointF(6, 4));
    settleRepaints();
    EXPECT_EQ(view.paints, 1);
    EXPECT_EQ(view.mostRects, 1);
    // A 60 by 80 frame moved by (6, 4) covers 66 by 84 together with its old place.
    EXPECT_TRUE(view.painted.boundingRect().contains(qtRect(QRectF(20, 30, 66, 84))));

    // Two changes far apart are not joined across the view.
    view.paints = view.mostRects = 0;
    view.painted = QRegion();
    near->setBackgroundColor(Qt::blue);
    far->setBackgroundColor(Qt::blue);
    settleRepaints();
    EXPECT_GE(view.mostRects, 2);
    // The middle of the view lies between the two layers: one ends at x 86, the other starts at
    // 330. A single rectangle around both would contain it.
    EXPECT_FALSE(view.painted.contains(QPoint(200, 150)));
}
